export function Card({ title, children }: { title: string; children?: React.ReactNode }) {
  return (
    <section className="card">
      <h2>{title}</h2>
      <div className="card-body">{children}</div>
    </section>
  );
}
export const Footer = () => <footer>© Olvik</footer>;
