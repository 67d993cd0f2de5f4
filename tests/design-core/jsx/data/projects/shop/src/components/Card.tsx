export interface CardProps { title: string }
export const Card = ({ title, children }: CardProps) => <section><h2>{title}</h2>{children}</section>;
export const tone = "light";
