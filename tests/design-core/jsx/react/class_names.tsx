import clsx from "clsx";
import { cva } from "class-variance-authority";

const button = cva("btn inline-flex", {
  variants: {
    intent: { primary: "bg-blue-500 text-white", ghost: ["bg-transparent", "border"] },
    size: { sm: "px-2 text-sm", lg: "px-6 text-lg" },
    disabled: { true: "opacity-50", false: "" },
  },
  compoundVariants: [{ intent: "primary", size: "lg", class: "shadow-lg" }],
  defaultVariants: { intent: "primary", size: "sm", disabled: false },
});

export default function ClassNames() {
  const active = true;
  return (
    <div className={clsx("card", { active, hidden: false }, ["p-4", ["m-2", null]], 0, undefined)}>
      <button className={button()}>default</button>
      <button className={button({ intent: "ghost", size: "lg" })}>ghost</button>
      <button className={button({ size: "lg" })}>compound</button>
      <button className={button({ disabled: true, className: "w-full" })}>disabled</button>
      <span className={clsx(false && "never", active && "shown", "  spaced  ")}>x</span>
    </div>
  );
}
