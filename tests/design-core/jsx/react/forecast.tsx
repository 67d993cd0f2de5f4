// A forecast: temperatures with negative halves rounded as Math.round does, words counted through a Set,
// and a countdown built with do-while.
const days = [
  { day: "Mon", high: 3.5, low: -1.5, summary: "snow then sun then snow" },
  { day: "Tue", high: 0.5, low: -2.5, summary: "cloudy and cold and grey" },
  { day: "Wed", high: -0.5, low: -4.5, summary: "clear and very cold" },
  { day: "Thu", high: 2.49, low: -3.51, summary: "light snow" },
];

function countdown(from: number) {
  const out: number[] = [];
  let n = from;
  do {
    out.push(n);
    n -= 1;
  } while (n > 0);
  return out;
}

export default function Forecast() {
  const words = days.flatMap((d) => d.summary.split(" "));
  const distinct = new Set(words);
  const coldest = days.reduceRight((a, b) => (b.low < a.low ? b : a));
  return (
    <section>
      <table>
        <tbody>
          {days.map((d) => (
            <tr key={d.day}>
              <th>{d.day}</th>
              <td>{Math.round(d.high)}°</td>
              <td>{Math.round(d.low)}°</td>
              <td>{Math.trunc(d.low)} / {Math.sign(d.low)} / {(d.high - d.low).toPrecision(2)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p>{distinct.size} distinct of {words.length} words; coldest {coldest.day}</p>
      <p>{countdown(3).join(", ")} … {countdown(0).join()}</p>
      <p>{[...distinct].filter((w) => w.length > 4).sort().reverse().join(" ")}</p>
    </section>
  );
}
