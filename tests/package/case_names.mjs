// Names that a case-insensitive file system (Windows, macOS) takes for one: when the package is
// unpacked there, one of two such files silently replaces the other.

// The groups of `paths` ("images/vault/Dust.png", with "/" between folders) that differ only in
// letter case, each sorted, folders included: "A/x" and "a/y" put A and a in one folder.
export function caseCollisions(paths) {
  const byFolded = new Map();
  for (const file of paths) {
    const parts = file.split("/");
    for (let n = 1; n <= parts.length; n += 1) {
      const name = parts.slice(0, n).join("/");
      const folded = name.toLowerCase();
      if (!byFolded.has(folded)) byFolded.set(folded, new Set());
      byFolded.get(folded).add(name);
    }
  }
  return [...byFolded.values()].filter((names) => names.size > 1)
    .map((names) => [...names].sort());
}
