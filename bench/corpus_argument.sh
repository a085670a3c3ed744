# Sourced, with the script's arguments, by the bench scripts that take one corpus written by
# bench/gen_corpus.py: sets here (bench/), repo and corpus (an absolute path), or ends with the usage.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)

if [[ $# -ne 1 || ! -f "$1/corpus-info.txt" ]]; then
  echo "usage: $0 CORPUS   (a directory written by bench/gen_corpus.py)" >&2
  exit 2
fi
corpus=$(cd "$1" && pwd)
