import React, { Children, Fragment, cloneElement, createElement, forwardRef, isValidElement, memo } from "react";

const Field = forwardRef(function Field(props: { label: string }, ref) {
  return <label ref={ref as any}>{props.label}</label>;
});
const Title = memo(function Title({ text }: { text: string }) {
  return <h2>{text}</h2>;
});
function List({ children }: { children?: any }) {
  const count = Children.count(children);
  const items = Children.map(children, (child: any, i: number) => <li data-index={i}>{child}</li>);
  return <ul data-count={count}>{items}<li>{Children.toArray(children).length} as array</li></ul>;
}
function Only({ children }: { children?: any }) {
  const only = Children.only(children);
  return isValidElement(only) ? cloneElement(only as any, { title: "cloned", className: "extra" }) : null;
}
export default function Elements() {
  const made = createElement("p", { id: "made" }, "created ", createElement("b", null, "bold"));
  return (
    <Fragment>
      <Title text="Elements" />
      <Field label="Name" />
      {made}
      <List>
        <span>one</span>
        {"two"}
        {[<i key="a">three</i>, <i key="b">four</i>]}
      </List>
      <Only><a href="#x" className="link">only child</a></Only>
      <div>{isValidElement(made) ? "valid" : "invalid"} {isValidElement("text") ? "valid" : "invalid"}</div>
      <React.Fragment><span>namespace fragment</span></React.Fragment>
    </Fragment>
  );
}
