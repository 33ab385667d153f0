#!/bin/sh
# Installs a package with apt in a throw-away copy of this system and removes
# it again: an overlay over / whose upper folder collects every change.
# Run inside `unshare -m` as root. Usage: throwaway-root.sh PACKAGE.deb WORKDIR
# Exit 99: no overlay can be mounted here.
set -u
deb="$1"; work="$2"
mkdir -p "$work/upper" "$work/work" "$work/merged"
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/work" "$work/merged" 2>/dev/null || exit 99
mount --bind /proc "$work/merged/proc" && mount --bind /dev "$work/merged/dev" || exit 99
cp "$deb" "$work/merged/root/package.deb"
chroot "$work/merged" /bin/sh -c '
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends /root/package.deb >/root/install.log 2>&1; echo "install-exit $?"
grep -h "^Processing triggers for" /root/install.log | sed "s/^/install-/"
grep -h "x-scheme-handler/vellumark=" /usr/share/applications/mimeinfo.cache | sed "s/^/cache-/"
echo "version $(vellumark --version)"
apt-get remove -y vellumark >/root/remove.log 2>&1; echo "remove-exit $?"
grep -c "vellumark" /usr/share/applications/mimeinfo.cache | sed "s/^/cache-after-remove /"
echo "status $(dpkg-query -W -f="\${Status}" vellumark 2>&1 | head -1)"
'
# What the install and removal changed for good, beside the package
# manager's own records, logs and the desktop caches it refreshed.
(cd "$work/upper" && find . -not -type d | sort) | while read -r f; do
  case "$f" in
    ./root/*|./var/cache/*|./var/lib/apt/*|./var/lib/dpkg/*|./var/log/*) ;;
    ./usr/share/applications/mimeinfo.cache|./usr/share/icons/hicolor/icon-theme.cache) ;;
    *) echo "left $f" ;;
  esac
done
echo "done"
