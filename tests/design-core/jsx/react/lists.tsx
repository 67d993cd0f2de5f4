import { Fragment } from "react";

const rows = [
  { id: 1, name: "Alpha", done: true },
  { id: 2, name: "Beta", done: false },
  { id: 3, name: "Gamma", done: true },
];
function Row({ name, done }: { name: string; done: boolean }) {
  return <li className={done ? "done" : "open"}>{name}{done && " ✓"}</li>;
}
export default function Lists() {
  let items = [];
  let finished = [];
  let terms = [];
  let n = 0;
  for (const row of rows) {
    items = [...items, <Row key={row.id} {...row} />];
    if (row.done) finished = [...finished, <li key={row.id}>{++n}. {row.name}</li>];
    terms = [...terms, (
      <Fragment key={row.id}>
        <dt>{row.name}</dt>
        <dd>{row.id * 10}</dd>
      </Fragment>
    )];
  }
  return (
    <>
      <ul>{items}</ul>
      <ol>{finished}</ol>
      <dl>{terms}</dl>
      <p>{[["nested", " "], ["lists"]]}</p>
    </>
  );
}
