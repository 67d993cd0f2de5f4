// An order form: controls with their initial values (a select's defaultValue, a textarea's defaultValue, a
// checkbox's defaultChecked), empty class names, totals with toFixed and text tidied by patterns.
const sizes = [
  { id: "s", label: "Small", price: 8.345 },
  { id: "m", label: "Medium", price: 10.125 },
  { id: "l", label: "Large", price: 12.5 },
];
const note = "  Leave   at the\tdoor,  please 🙏  ";

export default function OrderForm() {
  const total = sizes.reduce((sum, s) => sum + s.price, 0);
  return (
    <form className="" action="/order">
      <label className="">
        Size
        <select name="size" defaultValue="m">
          {sizes.map((s) => (
            <option key={s.id} value={s.id}>
              {s.label} (${s.price.toFixed(2)})
            </option>
          ))}
        </select>
      </label>
      <label>
        Extras
        <select name="extras" multiple defaultValue={["cheese", "olives"]}>
          {["cheese", "ham", "olives"].map((x) => (
            <option key={x} value={x}>
              {x.replace(/^./, (c) => c.toUpperCase())}
            </option>
          ))}
        </select>
      </label>
      <textarea name="note" defaultValue={note.trim().replace(/\s+/g, " ")} />
      <textarea name="empty" defaultValue="" />
      <label>
        <input type="checkbox" name="gift" defaultChecked /> Gift wrap
      </label>
      <label>
        <input type="checkbox" name="news" defaultChecked={false} /> News
      </label>
      <input type="radio" name="pay" value="card" defaultChecked />
      <input name="code" defaultValue={"SAVE" + (10).toFixed(0)} />
      <p className={""}>
        Total: {total.toFixed(2)} · {(total / 3).toFixed(3)} each · {note.trim().length} characters
      </p>
      <p>{note.trim().slice(-2)} {note.trim().split(" ").length}</p>
    </form>
  );
}
