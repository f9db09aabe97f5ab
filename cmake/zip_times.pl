#!/usr/bin/perl
# Gives every member of each zip named the access and change times of its
# modification time, in the timestamp fields (UT) of its local and central
# headers. The zip writer takes those two times from the staged files, which
# every build copies at its own moment, so that two builds of one commit
# would differ there alone.
#   perl cmake/zip_times.pl ZIP...
use strict;
use warnings;

# The UT fields among the extra fields at `at`, `length` bytes: a flags byte,
# then the modification time and whatever other times follow, 4 bytes each.
sub same_times {
    my ($file, $zip, $at, $length) = @_;
    my $end = $at + $length;
    while ($at + 4 <= $end) {
        my ($id, $size) = unpack('v v', substr($zip, $at, 4));
        if ($id == 0x5455 && $size >= 5) {
            my $modified = substr($zip, $at + 5, 4);
            for (my $time = $at + 9; $time + 4 <= $at + 4 + $size; $time += 4) {
                seek($file, $time, 0) or die "zip_times: cannot seek: $!\n";
                print $file $modified;
            }
        }
        $at += 4 + $size;
    }
}

for my $path (@ARGV) {
    open(my $file, '+<:raw', $path) or die "zip_times: cannot open $path: $!\n";
    my $zip = do { local $/; <$file> };
    my $directory_end = rindex($zip, "PK\x05\x06");
    die "zip_times: $path is not a zip\n" if $directory_end < 0;
    my ($entries, $at) = unpack('x10 v x4 V', substr($zip, $directory_end, 22));
    for (1 .. $entries) {
        my ($name, $extra, $comment, $local) = unpack('x28 v v v x8 V', substr($zip, $at, 46));
        same_times($file, $zip, $at + 46 + $name, $extra);
        my ($local_name, $local_extra) = unpack('x26 v v', substr($zip, $local, 30));
        same_times($file, $zip, $local + 30 + $local_name, $local_extra);
        $at += 46 + $name + $extra + $comment;
    }
    close($file) or die "zip_times: cannot write $path: $!\n";
}
