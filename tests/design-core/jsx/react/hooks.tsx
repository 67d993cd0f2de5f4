import { useCallback, useMemo, useReducer, useRef, useState, useTransition } from "react";

function reducer(state: number, action: string) {
  return action === "add" ? state + 1 : state;
}
function Counter({ start }: { start: number }) {
  const [count, setCount] = useState(start);
  const [lazy] = useState(() => start * 10);
  const [total] = useReducer(reducer, 3);
  const [fromInit] = useReducer(reducer, 4, (n: number) => n * 2);
  const doubled = useMemo(() => count * 2, [count]);
  const ref = useRef<HTMLDivElement | null>(null);
  const onClick = useCallback(() => setCount(count + 1), [count]);
  const [pending, startTransition] = useTransition();
  return (
    <div ref={ref} data-pending={String(pending)} onClick={onClick}>
      <span>{count}</span> <span>{lazy}</span> <span>{total}</span> <span>{fromInit}</span>
      <b>{doubled}</b> <i>{ref.current === null ? "no node" : "node"}</i>
      <button type="button" onClick={() => startTransition(() => setCount(0))}>reset</button>
    </div>
  );
}
export default function Hooks() {
  return (
    <section>
      <Counter start={2} />
      <Counter start={5} />
    </section>
  );
}
