// A search page: every occurrence of the query marked by an indexOf loop that starts past the last one,
// prices with toFixed, titles cut by code units (emoji count two), words split and joined by patterns.
const query = "cat";
const products = [
  { title: "Cat bed 😺 for a cat who naps", price: 9870.125, tags: "soft,  warm ,cosy" },
  { title: "Scratching post: the cat's favourite", price: 24.995, tags: "sisal" },
  { title: "🐈‍⬛ Black cat mug", price: 1.005, tags: "ceramic ,  gift" },
  { title: "Dog lead", price: 12.5, tags: "" },
];

function highlight(text: string, needle: string) {
  const parts = [];
  const lower = text.toLowerCase();
  let from = 0;
  let at;
  while ((at = lower.indexOf(needle, from)) !== -1) {
    if (at > from) parts.push(text.slice(from, at));
    parts.push(<mark key={at}>{text.slice(at, at + needle.length)}</mark>);
    from = at + needle.length;
  }
  parts.push(text.slice(from));
  return parts;
}

function short(text: string, max: number) {
  return text.length > max ? text.slice(0, max) + "…" : text;
}

export default function SearchResults() {
  const found = products.filter((p) => p.title.toLowerCase().includes(query));
  return (
    <main className="">
      <h1>
        {found.length} results for “{query}”
      </h1>
      <ul>
        {found.map((p) => (
          <li key={p.title} data-length={p.title.length} data-first={p.title.codePointAt(0)}>
            <h2>{highlight(p.title, query)}</h2>
            <p className="price">${p.price.toFixed(2)}</p>
            <p className="short">{short(p.title, 12)}</p>
            <p className="slug">{p.title.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "")}</p>
            <ul className="tags">
              {p.tags
                .split(/\s*,\s*/)
                .filter(Boolean)
                .map((t) => (
                  <li key={t}>{t.replace(/^\w/, (c) => c.toUpperCase())}</li>
                ))}
            </ul>
          </li>
        ))}
      </ul>
      <p>{"a-b_c d".split(/[-_ ]/).join(" / ")}</p>
      <p>{[..."😺🐈"].length} {"😺🐈".length} {"😺🐈".at(-1)} {Array.from("né😺").join("|")}</p>
    </main>
  );
}
