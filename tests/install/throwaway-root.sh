#!/bin/sh
# Installs a package with apt in a throw-away copy of this system and removes
# it again, then lists every file the two left changed ("changed ./path").
# Run as root of a user namespace of its own, by root or a user alike:
#   unshare --map-root-user --mount sh throwaway-root.sh PACKAGE.deb WORKDIR
# The copy is a tmpfs root holding an overlay over each of the system's top
# folders (one over / can't be mounted in a user namespace while /proc, /dev
# and others are mounted below it); each overlay's upper folder collects the
# changes. Exit 99: no copy can be made here, with the reason on stderr.
set -u
deb="$1"; work="$2"
root="$work/root"
fail() { echo "throwaway-root: $*" >&2; exit 99; }

mkdir -p "$root" && mount -t tmpfs -o mode=0755 tmpfs "$root" || fail "cannot mount a tmpfs at $root"
tops=""
for top in usr etc var opt srv; do
  { [ -d "/$top" ] && [ ! -L "/$top" ]; } || continue
  tops="$tops $top"
  layer="$work/layers/$top"
  mkdir -p "$layer/upper" "$layer/work" "$root/$top"
  # The system's folders belong to a root that a user's namespace can't map,
  # so its root couldn't write in them: every folder exists in the upper layer
  # too, with its mode, belonging to whoever runs this.
  (cd "/$top" && find . -xdev -type d -readable -executable) | (cd "$layer/upper" && xargs -d '\n' mkdir -p)
  (cd "/$top" && find . -xdev -type d -readable -executable ! -perm 755 -printf '%m %p\n') |
    while read -r mode dir; do chmod "$mode" "$layer/upper/$dir"; done
done
# What apt and dpkg open in place rather than replace (locks, logs, their
# records) gets a copy in the upper layer for the same reason; one that can't
# be read (a lock, the passwords) starts empty.
for f in /var/lib/dpkg/* /var/lib/dpkg/triggers/* /var/log/* /var/log/apt/* /var/cache/debconf/*; do
  [ -f "$f" ] || continue
  copy="$work/layers/var/upper/${f#/var/}"
  cp --preserve=mode,timestamps "$f" "$copy" 2>/dev/null || { : > "$copy"; chmod "$(stat -c %a "$f")" "$copy"; }
done
for top in $tops; do
  layer="$work/layers/$top"
  mount -t overlay overlay -o "lowerdir=/$top,upperdir=$layer/upper,workdir=$layer/work,userxattr" "$root/$top" ||
    fail "cannot mount an overlay over /$top"
done
links=""
for entry in /*; do
  [ -L "$entry" ] || continue
  cp -P "$entry" "$root/" && links="$links ${entry#/}"
done
mkdir -p "$root/proc" "$root/dev" "$root/sys" "$root/run" "$root/tmp" "$root/root" "$root/home"
chmod 1777 "$root/tmp"
mount --rbind /proc "$root/proc" && mount --rbind /dev "$root/dev" || fail "cannot bind /proc and /dev"
cp "$deb" "$root/root/package.deb" || fail "cannot copy $deb"

chroot "$root" /bin/sh -c '
export DEBIAN_FRONTEND=noninteractive
# No sources: nothing is ever downloaded (every dependency is installed here).
# The download sandbox user and its folder belong to a root the namespace may
# not map, so apt stays root and keeps its archives in /tmp.
mkdir -p /tmp/no-sources /tmp/archives/partial
apt="apt-get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=/tmp/no-sources -o APT::Sandbox::User=root -o Dir::Cache::Archives=/tmp/archives"
$apt install -y --no-install-recommends /root/package.deb >/root/install.log 2>&1; echo "install-exit $?"
grep -h "^Processing triggers for" /root/install.log | sed "s/^/install-/"
grep -h "x-scheme-handler/vellumark=" /usr/share/applications/mimeinfo.cache | sed "s/^/cache-/"
echo "version $(vellumark --version)"
$apt remove -y vellumark >/root/remove.log 2>&1; echo "remove-exit $?"
grep -c "vellumark" /usr/share/applications/mimeinfo.cache | sed "s/^/cache-after-remove /"
echo "status $(dpkg-query -W -f="\${Status}" vellumark 2>&1 | head -1)"
'
# Every file changed for good: in the upper layers, and in the tmpfs root
# beside them apart from the links made above and this script's scratch.
for top in $tops; do
  (cd "$work/layers/$top/upper" && find . -not -type d) | sed "s|^\./|changed ./$top/|"
done
(cd "$root" && find . -xdev -not -type d -not -path './tmp/*' -not -path './root/*') | while read -r f; do
  case " $links " in *" ${f#./} "*) continue ;; esac
  echo "changed $f"
done
# The copies of the system's read-only folders stay removable by their owner.
chmod -R u+rwX "$work/layers"
echo "done"
