// Shown until the real page is built: proves the bridge by asking for the version.
const target = document.getElementById("version");
window.__ZENTALLY__.invoke("plugin:app|version", {}).then(
  (version) => {
    target.textContent = `Version ${version}`;
  },
  (message) => {
    target.textContent = `The program did not answer: ${message}`;
  },
);
