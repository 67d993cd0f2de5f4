export default function Text() {
  const name = "World";
  return (
    <article>
      <h1>Hello,
        {name}!
      </h1>
      <p>  spaced  </p>
      <p>
        Line one
        line two
      </p>
      <p>Tom &amp; Jerry &lt;3 &copy; 2024 &nbsp;end</p>
      <p>{"<b>not bold</b> & raw"}</p>
      <div dangerouslySetInnerHTML={{ __html: "<em>inner</em>" }} />
      <p>{1.5}{-0}{1000000}{0.000001}</p>
      {/* a comment */}
    </article>
  );
}
