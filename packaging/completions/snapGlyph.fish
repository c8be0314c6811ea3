# fish completion for snapGlyph: options, a number after -d, and for paths
# folders and link files (.webloc, .desktop, .url in any case).
function __snapglyph_paths
    set -l token (commandline -ct)
    for path in $token*
        if test -d $path
            echo $path/
        else if string match -qri '\.(webloc|desktop|url)$' -- $path
            echo $path
        end
    end
end
complete -c snapGlyph -f
complete -c snapGlyph -f -a '(__snapglyph_paths)'
complete -c snapGlyph -o f -d 'Also files that already have a custom icon'
complete -c snapGlyph -o v -d 'Verbose'
complete -c snapGlyph -o ni -d 'No favicon'
complete -c snapGlyph -o js -d 'JavaScript off'
complete -c snapGlyph -a '+js' -d 'JavaScript on'
complete -c snapGlyph -o d -x -a '1 2 3 5 10' -d 'Seconds to wait after loading'
complete -c snapGlyph -o a -d 'Watch a folder'
complete -c snapGlyph -o w -d 'List watched folders'
complete -c snapGlyph -o u -d 'Check for updates'
complete -c snapGlyph -o h -l help -d 'Usage'
complete -c snapGlyph -l version -d 'Version'
