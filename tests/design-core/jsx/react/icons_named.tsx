// Icons with accessible names keep themselves visible to assistive technology; aliases draw as their icon.
import { Home, CheckCircle, Search, Settings, X } from "lucide-react";

export default function IconsNamed() {
  return (
    <div>
      <Home aria-label="Home" />
      <CheckCircle role="img" />
      <Search title="Search" size={18} />
      <Settings aria-hidden={undefined} />
      <X className="" />
    </div>
  );
}
