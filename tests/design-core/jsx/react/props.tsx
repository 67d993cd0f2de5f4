type BadgeProps = { label?: string; tone?: "info" | "warn"; count?: number; children?: React.ReactNode };
function Badge({ label = "New", tone = "info", count = 0, children }: BadgeProps) {
  return (
    <span className={"badge badge-" + tone} data-count={count} title={label}>
      {label}
      {count > 0 && <b> ({count})</b>}
      {children}
    </span>
  );
}
export default function Props() {
  return (
    <div id="root">
      <Badge />
      <Badge label="Sale" tone="warn" count={3}>
        <i>now</i>
      </Badge>
    </div>
  );
}
