// Prints a table's rows as mdb-reader reads them, for tests that compare
// readers: the column names on the first line, then one line per row in
// storage order, cells separated by tabs. A Null cell is \N; a text is
// printed with backslash, tab, newline and carriage return escaped (\\, \t,
// \n, \r), so a zero-length string is an empty cell and never reads as
// Null. Other values: numbers and booleans as JavaScript prints them, dates
// as ISO 8601, binary data as hex.
//
//   node dump_rows.mjs FILE TABLE [PASSWORD]
//
// Exit status 1 with a message on stderr when the file or table cannot be
// read.
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

function cell(value) {
  if (value === null || value === undefined) return "\\N";
  if (typeof value === "string") {
    return value.replace(/[\\\t\n\r]/g, (c) => ({ "\\": "\\\\", "\t": "\\t", "\n": "\\n", "\r": "\\r" })[c]);
  }
  if (value instanceof Date) return value.toISOString();
  if (value instanceof Uint8Array) return Buffer.from(value).toString("hex");
  return String(value);
}

const [file, table, password] = process.argv.slice(2);
if (!file || !table) {
  process.stderr.write("usage: node dump_rows.mjs FILE TABLE [PASSWORD]\n");
  process.exit(2);
}
try {
  const reader = new MDBReader(readFileSync(file), password ? { password } : {});
  const t = reader.getTable(table);
  const names = t.getColumnNames();
  const lines = [names.map(cell).join("\t")];
  for (const row of t.getData()) lines.push(names.map((n) => cell(row[n])).join("\t"));
  process.stdout.write(lines.join("\n") + "\n");
} catch (e) {
  process.stderr.write(`${e.message}\n`);
  process.exit(1);
}
