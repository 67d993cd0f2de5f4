export default function Styles() {
  const size = 12;
  return (
    <div style={{ marginTop: 4, zIndex: 2, opacity: 0, padding: "1rem 2rem", lineHeight: 1.5, flexGrow: 1 }}>
      <p style={{ fontSize: size, fontWeight: 700, WebkitTransition: "all 1s", width: "50%" }}>sized</p>
      <span style={{ color: undefined, background: null, borderWidth: 0 }}>empty-ish</span>
      <svg viewBox="0 0 24 24" width={24} height={24} strokeWidth={2} fill="none">
        <path d="M0 0L24 24" strokeLinecap="round" fillRule="evenodd" />
        <circle cx={12} cy={12} r={4} stopOpacity={0.5} />
        <linearGradient id="g" gradientUnits="userSpaceOnUse"><stop offset="0" stopColor="#fff" /></linearGradient>
      </svg>
    </div>
  );
}
