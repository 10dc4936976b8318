# fish completion for phonebook-cli

set -l commands find streets export diff build sample check
# Folders only, for the options and operands that name a directory's folder.
function __phonebook_cli_folders
    __fish_complete_directories (commandline -ct)
end

complete -c phonebook-cli -f
complete -c phonebook-cli -n "not __fish_seen_subcommand_from $commands" -s h -l help -d 'Print the help'
complete -c phonebook-cli -n "not __fish_seen_subcommand_from $commands" -s V -l version -d 'Print the version'
complete -c phonebook-cli -n "not __fish_seen_subcommand_from $commands" -a find -d 'Search the directory, one line per match'
complete -c phonebook-cli -n "not __fish_seen_subcommand_from $commands" -a streets -d 'List the streets, numbered from 1'
complete -c phonebook-cli -n "not __fish_seen_subcommand_from $commands" -a export -d 'Write the whole directory as the CSV that build reads'
complete -c phonebook-cli -n "not __fish_seen_subcommand_from $commands" -a diff -d 'Compare two directories row by row'
complete -c phonebook-cli -n "not __fish_seen_subcommand_from $commands" -a build -d 'Make the five data files from a CSV'
complete -c phonebook-cli -n "not __fish_seen_subcommand_from $commands" -a sample -d 'Make a demo city'
complete -c phonebook-cli -n "not __fish_seen_subcommand_from $commands" -a check -d 'Check that a directory\'s five data files fit together'

complete -c phonebook-cli -n "__fish_seen_subcommand_from $commands" -s h -l help -d 'Print the help of the command'

set -l dir "__fish_seen_subcommand_from find streets export"
complete -c phonebook-cli -n $dir -l dir -x -a '(__phonebook_cli_folders)' -d 'Folder of the five data files'

set -l find "__fish_seen_subcommand_from find"
complete -c phonebook-cli -n $find -l order -x -a 'phone name address' -d 'Order of the list'
complete -c phonebook-cli -n $find -l count -d 'Print only the number of matches'
complete -c phonebook-cli -n $find -l format -x -a 'tsv csv json' -d 'Output format'
complete -c phonebook-cli -n $find -l header -d 'First a line of the column names (tsv and csv)'
complete -c phonebook-cli -n $find -l phone -x -d 'Phone number, such as 12-34-56; 00-00-00 lists everything'
complete -c phonebook-cli -n $find -l name -x -d 'Text inside the name or organisation'
complete -c phonebook-cli -n $find -l street -x -d 'Street, a line of Address.dbs'
complete -c phonebook-cli -n $find -l street-number -x -d 'Street by its 1-based number'
complete -c phonebook-cli -n $find -l house -x -d 'House, such as 33-А (with --street)'
complete -c phonebook-cli -n $find -l kvart -x -d 'Apartment (with --street)'

set -l out "__fish_seen_subcommand_from build sample"
complete -c phonebook-cli -n $out -l out -x -a '(__phonebook_cli_folders)' -d 'Folder to write the five data files into'

set -l build "__fish_seen_subcommand_from build"
# fish escapes what it inserts, so ; reaches the command as \;.
complete -c phonebook-cli -n $build -l delimiter -x -a ', \; :' -d 'The character between fields'
complete -c phonebook-cli -n $build -l encoding -x -a 'utf-8 cp1251 utf-16' -d 'Encoding of the CSV'
complete -c phonebook-cli -n $build -l header-line -x -d 'The line that names the columns'
complete -c phonebook-cli -n $build -l streets -x -a 'type-last as-written' -d 'Where a street keeps its type'
complete -c phonebook-cli -n $build -l index-digits -x -a '1 2 3 4' -d 'Keep the last N digits of a longer index'
complete -c phonebook-cli -n $build -l phone-digits -x -a '5 6 7 8 9 10' -d 'Keep the last N digits of a longer phone'
complete -c phonebook-cli -n "$build; and not string match -q -- '-*' (commandline -ct)" -F -d 'CSV file (- for standard input)'

set -l sample "__fish_seen_subcommand_from sample"
complete -c phonebook-cli -n $sample -l records -x -d 'Number of directory lines'
complete -c phonebook-cli -n $sample -l seed -x -d 'Seed: the same records and seed give the same bytes'

complete -c phonebook-cli -n "__fish_seen_subcommand_from diff check" -a '(__phonebook_cli_folders)'
