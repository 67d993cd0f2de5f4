export default function Conditionals() {
  const items: string[] = [];
  const zero = 0;
  const user = { name: "Ada", admin: true };
  return (
    <section>
      {items.length && <p>never</p>}
      {zero ? <p>no</p> : <p>zero is falsy</p>}
      {user.admin ? <strong>admin</strong> : null}
      {false}{null}{undefined}{true}
      <p>{user.name} has {items.length} items</p>
      {"" || <em>empty text</em>}
    </section>
  );
}
