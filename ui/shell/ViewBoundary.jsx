import { Component } from "react";
import { TriangleAlert } from "lucide-react";
import { errorText } from "../data/format.js";
import { PrimaryButton } from "./Buttons.jsx";

function ViewFailure({ failure, onUpload }) {
  return (
    <div
      role="alert"
      className="mx-auto flex min-h-[60vh] max-w-lg flex-col items-center justify-center gap-2 px-6 text-center"
    >
      <TriangleAlert size={36} className="text-amber-600" aria-hidden="true" />
      <p className="mt-2 text-lg font-medium">This page could not be shown</p>
      <p className="text-sm text-neutral-600 dark:text-neutral-400">
        Something in the report on show could not be read — a saved report may be damaged or come
        from an older version. The rest of the program still works: pick another page in the
        sidebar, or calculate the month again.
      </p>
      <p className="font-mono text-xs break-all text-neutral-500 dark:text-neutral-400">
        {errorText(failure)}
      </p>
      <PrimaryButton onClick={onUpload} className="mt-3">
        Go to Upload reports
      </PrimaryButton>
    </div>
  );
}

// Keeps a failure inside one view: the view gives way to a message while the sidebar and the
// banners around it go on working. The shell remounts it (by key) when another view opens.
export class ViewBoundary extends Component {
  state = { failure: null };

  static getDerivedStateFromError(failure) {
    return { failure };
  }

  componentDidCatch(failure) {
    console.error("Could not show this view:", failure);
  }

  render() {
    if (this.state.failure === null) return this.props.children;
    return <ViewFailure failure={this.state.failure} onUpload={this.props.onUpload} />;
  }
}
