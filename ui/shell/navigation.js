import { LayoutDashboard, Tags, Upload } from "lucide-react";

export const NAV_ITEMS = [
  { id: "upload", label: "Upload reports", icon: Upload },
  { id: "skuManager", label: "SKU costs", icon: Tags },
  { id: "dashboard", label: "Dashboard", icon: LayoutDashboard },
];
