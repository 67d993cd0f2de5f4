import "./styles/app.css";
import { Button } from "@/components/ui/button";
import { Card, type CardProps } from "./components/Card";
import * as parts from "./components/Card";
export { Card };
export default function App() {
  return <Card title="Shop"><Button>Buy</Button></Card>;
}
