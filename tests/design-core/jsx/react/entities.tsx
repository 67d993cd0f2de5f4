// Character references in JSX text and attribute strings: the compilers' HTML 4 set and numeric forms;
// names outside that set stay as written.
export default function Entities() {
  return (
    <div title="&hearts; &eacute;t&eacute; &check; &#x2713;">
      <p>&alpha;&beta;&gamma; &hearts; &euro;&pound;&yen; &frac12; &le; &ge; &ne; &infin;</p>
      <p>&laquo;quoted&raquo; &sect;3 &para; &dagger; &permil; &prime;</p>
      <p>&check; &nbsp &amp &#169; &#x1F600; &#xZZ; &unknown; &AMP;</p>
      <p>&lt;tag&gt; &quot;q&quot; &apos;a&apos;</p>
    </div>
  );
}
