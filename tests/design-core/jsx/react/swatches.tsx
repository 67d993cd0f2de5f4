// Colour swatches from hex texts: channels read with parseInt(..., 16), luminance rounded, labels chosen
// for contrast, the palette sorted in place.
const palette = ["0EA5E9", "#F97316", "22c55e", "#111827", "fde047", "#a855f7"];

function rgb(hex: string) {
  const h = hex.replace(/^#/, "");
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16));
  return { r, g, b };
}

function luminance({ r, g, b }: { r: number; g: number; b: number }) {
  return Math.round(((r * 299 + g * 587 + b * 114) / 1000 / 255) * 100);
}

export default function Swatches() {
  const sorted = palette.map((hex) => ({ hex, ...rgb(hex) }));
  sorted.sort((a, b) => luminance(b) - luminance(a));
  const dark = sorted.filter((c) => luminance(c) < 50).length;
  return (
    <div className="grid">
      {sorted.map((c) => (
        <div key={c.hex} style={{ backgroundColor: `rgb(${c.r}, ${c.g}, ${c.b})`, color: luminance(c) < 50 ? "#fff" : "#000" }}>
          <span>{c.hex.toUpperCase().padStart(7, "#")}</span>
          <span>{luminance(c)}%</span>
          <span>{(c.r << 16 | c.g << 8 | c.b).toString(16).padStart(6, "0")}</span>
        </div>
      ))}
      <p>{dark} dark of {sorted.length}; hues: {Math.max(...sorted.map((c) => c.r))} red at most</p>
    </div>
  );
}
