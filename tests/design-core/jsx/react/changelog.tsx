// A changelog grouped by month through a Map, with tag counts from a Set and entries parsed from JSON in
// a try.
const raw = `[
  {"date": "2024-03-02", "title": "Dark mode", "tags": ["ui", "theme"]},
  {"date": "2024-03-18", "title": "Faster search", "tags": ["perf"]},
  {"date": "2024-02-11", "title": "Export to PDF", "tags": ["export", "ui"]},
  {"date": "2024-02-01", "title": "Keyboard shortcuts", "tags": ["ui"]}
]`;
const broken = "{ not json";

function parse(text: string, fallback: unknown[]) {
  try {
    return JSON.parse(text);
  } catch {
    return fallback;
  }
}

type Entry = { date: string; title: string; tags: string[] };

export default function Changelog() {
  const entries: Entry[] = parse(raw, []);
  const missing = parse(broken, [{ date: "2024-01-01", title: "Fallback", tags: [] }]);
  const byMonth = new Map<string, Entry[]>();
  for (const entry of [...entries].sort((a, b) => (a.date < b.date ? 1 : -1))) {
    const month = entry.date.slice(0, 7);
    if (!byMonth.has(month)) byMonth.set(month, []);
    byMonth.get(month)!.push(entry);
  }
  const tags = new Set(entries.flatMap((e) => e.tags));
  return (
    <main>
      <h1>Changelog ({byMonth.size} months, {tags.size} tags)</h1>
      {[...byMonth].map(([month, list]) => (
        <section key={month}>
          <h2>{new Date(`${month}-01`).toISOString().slice(0, 7)}</h2>
          <ul>
            {list.map((e) => (
              <li key={e.title}>
                {e.title} <small>{e.tags.join(", ") || "untagged"}</small>
              </li>
            ))}
          </ul>
        </section>
      ))}
      <p>{[...tags].sort().join(" · ")}</p>
      <footer>{missing.map((m: Entry) => m.title).join()} {Array.from(byMonth.keys()).join(" / ")}</footer>
    </main>
  );
}
