// Reads the sheet into rows of text with the npm xlsx package; prints the seconds.
const XLSX = require("xlsx");

const [path, sheet] = process.argv.slice(2);
const start = process.hrtime.bigint();
const wb = XLSX.readFile(path, { dense: true, sheets: [sheet] });
const rows = XLSX.utils.sheet_to_json(wb.Sheets[sheet], { header: 1, raw: false, defval: "" });
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
console.log(JSON.stringify({ seconds: Math.round(seconds * 1000) / 1000, rows: rows.length }));
