# The Linux programs of other builds: the optimised one, musl's, and those of
# other processors under qemu-user.
kelvor_target(release PRESET release NOTES kelvor-notes)
kelvor_target(musl PRESET release-musl TOOLS musl-gcc NOTES kelvor-notes)
kelvor_target(aarch64 PRESET aarch64 RUNNER qemu-aarch64 TOOLS aarch64-linux-gnu-g++ qemu-aarch64 NOTES kelvor-notes)
kelvor_target(s390x PRESET s390x RUNNER qemu-s390x TOOLS s390x-linux-gnu-g++ qemu-s390x NOTES kelvor-notes)
