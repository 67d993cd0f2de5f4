export default function Attributes() {
  const extra = { id: "spread", "aria-label": "Spread label", role: "group" };
  return (
    <form className="form" {...extra} id="override">
      <label htmlFor="name">Name</label>
      <input id="name" type="text" defaultValue="Ada" disabled readOnly tabIndex={2} />
      <input type="checkbox" defaultChecked={true} aria-checked={false} data-state="on" />
      <input type="checkbox" disabled={false} />
      <textarea rows={3} placeholder="Note &amp; more" />
      <img src="https://example.com/a.png" alt="" width={40} />
      <button type="submit" onClick={() => {}} data-open={false}>Send</button>
      <td colSpan={2}>cell</td>
      <br />
      <hr />
    </form>
  );
}
