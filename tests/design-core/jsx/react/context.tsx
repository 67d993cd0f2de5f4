import { createContext, useContext } from "react";

const Theme = createContext("light");
const Size = createContext({ pad: 1 });

function Badge({ label }: { label: string }) {
  const theme = useContext(Theme);
  const size = useContext(Size);
  return <span className={"badge-" + theme + " p-" + size.pad}>{label}</span>;
}
function Panel({ children }: { children?: any }) {
  return <div className="panel">{children}</div>;
}
export default function Contexts() {
  return (
    <main>
      <Badge label="outside" />
      <Theme.Provider value="dark">
        <Panel>
          <Badge label="dark" />
          <Size.Provider value={{ pad: 4 }}>
            <Theme.Provider value="dim">
              <Badge label="nested" />
            </Theme.Provider>
            <Badge label="sized" />
          </Size.Provider>
        </Panel>
        <Theme.Consumer>{(value) => <em>{value === "dark" ? "consumer sees dark" : "no value"}</em>}</Theme.Consumer>
      </Theme.Provider>
      <Badge label="after" />
    </main>
  );
}
