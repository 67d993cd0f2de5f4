export default function Spin() {
  let i = 0;
  while (true) i++;
  return <p>{i}</p>;
}
