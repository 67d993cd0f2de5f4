// Text shaped by regular expressions, string positions and number formatting, as component code does.
const text = "The quick brown fox jumps over the lazy dog. The fox runs.";

function highlight(source: string, term: string) {
  const parts = [];
  let from = 0;
  let at;
  while ((at = source.indexOf(term, from)) !== -1) {
    parts.push(source.slice(from, at));
    parts.push(<mark key={at}>{term}</mark>);
    from = at + term.length;
  }
  parts.push(source.slice(from));
  return parts;
}

const slug = (s: string) => s.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "");
const title = (s: string) => s.replace(/(^|[-_ ])(\w)/g, (m, sep, c) => (sep ? " " : "") + c.toUpperCase());

export default function Patterns() {
  const words = text.split(/\s+/);
  const emails = "ann@example.com, bob@test.org; nope@".match(/[\w.]+@[\w]+\.\w+/g) ?? [];
  const date = /(?<y>\d{4})-(?<m>\d{2})-(?<d>\d{2})/.exec("Due 2026-10-24")?.groups;
  return (
    <section>
      <p>{highlight(text, "fox")}</p>
      <p>{words.length} words; last: {words[words.length - 1]}</p>
      <ul>
        {emails.map((e) => (
          <li key={e}>{e.replace(/@.*/, "")}</li>
        ))}
      </ul>
      <p>{date ? `${date.d}/${date.m}/${date.y}` : "no date"}</p>
      <p>{slug("  Hello, World! 2026 ")}</p>
      <p>{title("hello_big-wide world")}</p>
      <p>{"a-b-c".replace(/-/g, " ")}</p>
      <p>{(9870.125).toFixed(2)} {(2.5).toFixed(0)} {(1.005).toFixed(2)} {(-1.5).toFixed(0)}</p>
      <p>{/^\d+$/.test("12345") ? "digits" : "mixed"} {"x1y22z333".split(/\d+/).join("|")}</p>
      <p>{"Price: $5, $10".replace(/\$(\d+)/g, "$$$1.00")}</p>
    </section>
  );
}
