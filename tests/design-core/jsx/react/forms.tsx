// Form controls with their initial values: a select marks the option whose value matches, a textarea
// shows its value as content, and empty class names stay.
const sizes = ["S", "M", "L"];

export default function Forms() {
  return (
    <form className="">
      <select defaultValue="M" name="size">
        {sizes.map((s) => (
          <option key={s} value={s}>
            {s}
          </option>
        ))}
      </select>
      <select value="b" onChange={() => {}}>
        <optgroup label="Letters">
          <option value="a">A</option>
          <option>b</option>
        </optgroup>
      </select>
      <select multiple defaultValue={["x", "z"]}>
        <option value="x">X</option>
        <option value="y" selected>
          Y
        </option>
        <option value="z">Z</option>
      </select>
      <select>
        <option value="1" selected>
          One
        </option>
        <option value="2">Two</option>
      </select>
      <textarea defaultValue="Hello & <goodbye>" rows={2} />
      <textarea value={"controlled"} onChange={() => {}} />
      <input type="checkbox" defaultChecked />
      <input defaultValue={42} />
      <span className={""}>empty class</span>
    </form>
  );
}
