import { ArrowRight, Building2, Check, ChevronDown, HeartIcon, LucideStar } from "lucide-react";

export default function Icons() {
  return (
    <nav>
      <ArrowRight />
      <Building2 size={16} />
      <Check color="red" strokeWidth={3} className="ml-2 shrink-0" />
      <ChevronDown size={32} aria-hidden="true" style={{ opacity: 0.5 }} />
      <HeartIcon className="text-rose-500" />
      <LucideStar size={20} />
    </nav>
  );
}
