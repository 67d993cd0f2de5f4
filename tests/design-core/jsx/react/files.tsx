import { Card, Footer } from "./parts/Card";
import * as Parts from "./parts/Card";
export default function Files() {
  return (
    <main>
      <Card title="First">body text</Card>
      <Parts.Card title="Second"><Card title="Nested" /></Parts.Card>
      <Footer />
    </main>
  );
}
