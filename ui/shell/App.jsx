import { useEffect, useState } from "react";
import { invoke } from "../data/host.js";
import { errorText } from "../data/format.js";

// Stands in for the application root until the views arrive: shows that the page reaches the
// native half by asking it for the program's version.
export default function App() {
  const [version, setVersion] = useState(null);
  const [failure, setFailure] = useState(null);

  useEffect(() => {
    let live = true;
    invoke("plugin:app|version")
      .then((v) => live && setVersion(v))
      .catch((e) => live && setFailure(errorText(e)));
    return () => {
      live = false;
    };
  }, []);

  return (
    <main className="min-h-screen bg-white p-8 text-neutral-900 dark:bg-neutral-950 dark:text-neutral-100">
      <h1 className="text-2xl font-semibold">Zentally</h1>
      <p className="mt-2 text-[15px] text-neutral-500 dark:text-neutral-400">
        {failure ?? (version ? `Version ${version}` : "…")}
      </p>
    </main>
  );
}
