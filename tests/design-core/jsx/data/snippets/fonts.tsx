import { Inter, Roboto_Mono } from "next/font/google";

const inter = Inter({ subsets: ["latin"], variable: "--font-inter" });
const mono = Roboto_Mono({ weight: ["400", "700"] });
[inter.className, inter.variable, mono.style.fontFamily];
