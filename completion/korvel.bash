# bash completion for korvel: its options, the field names of --column, and
# contest logs (*.dat in any case) as BASEs.

_korvel() {
    local cur prev words cword split
    # A colon is no word break here, so that START-END:FIELD stays one word
    # (readline breaks it there); what is offered is trimmed afterwards to
    # the part after the colon, which is what readline replaces.
    _init_completion -s -n : || return

    # The names a column's FIELD may take, besides its letter a-y.
    local fields="age arrl_sect cnty comment cont contest_id cqz dxcc gridsquare
        iota ituz name notes pfx prop_mode qslmsg qsl_via qth rx_pwr sat_mode
        sat_name srx state ten_ten ve_prov"

    case $prev in
        -h | --help | -V | --version | --contests)
            return
            ;;
        -c | --contest-id | -C | --id-comment | --comment | --station-callsign | --operator | \
            --my-gridsquare | --cabrillo-header | --exchange-sent)
            return
            ;;
        --report)
            _filedir
            __ltrim_colon_completions "$cur"
            return
            ;;
        --comment-column)
            COMPREPLY=($(compgen -W '1 2' -- "$cur"))
            return
            ;;
        -o | --output)
            _filedir '@(adi|ADI|Adi|log|LOG|Log)'
            __ltrim_colon_completions "$cur"
            return
            ;;
        -x | --column)
            # START-END is typed; after the (last) colon, a field name.
            if [[ $cur == *:* ]]; then
                COMPREPLY=($(compgen -P "${cur%:*}:" -W "$fields" -- "${cur##*:}"))
                __ltrim_colon_completions "$cur"
            fi
            return
            ;;
    esac
    $split && return

    if [[ $cur == -x*:* ]]; then
        # -xSTART-END:FIELD in one word.
        COMPREPLY=($(compgen -P "${cur%:*}:" -W "$fields" -- "${cur##*:}"))
        __ltrim_colon_completions "$cur"
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--contest-id= --id-comment= --column= --comment=
            --comment-column= --output= --quiet --help --version -c -C -x -o -q -h -V --
            --adif3 --station-callsign= --operator= --my-gridsquare= --report= --check
            --strict --cabrillo --cabrillo-header= --exchange-sent= --contests' \
            -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir '@(dat|DAT|Dat)'
    __ltrim_colon_completions "$cur"
} &&
    complete -F _korvel korvel
