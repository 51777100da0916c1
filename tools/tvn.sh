# tvn: runs TVN and then changes the shell's directory to the one TVN was left in.
#
# A program cannot change the directory of the shell that started it, so TVN writes where it
# left DOS (the host directory of the directory chosen in its quit dialog) into the file that
# $TVN_LASTDIR names, and this function changes there. Source this file from the shell's start-up
# file (sh, bash, zsh, ksh, dash):
#
#   . /path/to/tools/tvn.sh
#
# TVN_BIN names the program; by default the build/bin/tvn beside this file's tools/ directory
# (where bash and zsh can tell it), else "tvn" on the PATH.

if [ -z "${TVN_BIN:-}" ]; then
  _tvn_here=${BASH_SOURCE:-$0}
  case $_tvn_here in
    */tools/tvn.sh) TVN_BIN="${_tvn_here%/tools/tvn.sh}/build/bin/tvn" ;;
    tools/tvn.sh) TVN_BIN="$PWD/build/bin/tvn" ;;
    *) TVN_BIN=tvn ;;
  esac
  unset _tvn_here
fi

tvn() {
  _tvn_file=$(mktemp "${TMPDIR:-/tmp}/tvn-lastdir.XXXXXX") || return 1
  TVN_LASTDIR=$_tvn_file command "$TVN_BIN" "$@"
  _tvn_status=$?
  if [ "$_tvn_status" -eq 0 ] && [ -s "$_tvn_file" ]; then
    # The directory as written, trailing newlines of its name included.
    _tvn_dir=$(cat -- "$_tvn_file"; printf x)
    _tvn_dir=${_tvn_dir%x}
    if [ -d "$_tvn_dir" ] && [ "$_tvn_dir" != "$PWD" ]; then
      cd -- "$_tvn_dir" || _tvn_status=$?
    fi
  fi
  rm -f -- "$_tvn_file"
  unset _tvn_file _tvn_dir
  return "$_tvn_status"
}
