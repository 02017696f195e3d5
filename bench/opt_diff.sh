#!/usr/bin/env bash
# Runs every run case (tests/cases/run) and every benchmark program of
# bench/opt/ once with nothing switched off and once with each optimiser
# switch word alone in ZYL_OPT_OFF, and reports every program whose standard
# output, standard error or status differs from its default run.
#
#   bench/opt_diff.sh [-w WORD,WORD...] [PATH...]
#
# PATH narrows the programs to those under it (a folder or a .zyl file).
# A case whose .env unsets ZYL_OPT_OFF (a line "-ZYL_OPT_OFF") is left out;
# one whose .env sets it keeps those words off in every run, the word added.
# Ends with "N passed, N failed" (a program passes when every word agrees);
# the status is 1 when any failed. Runs ZYL_JOBS programs at a time.
set -u
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
ZYL="$ROOT/zyl"
WORDS="stack,optret,inline,wide,sroa,sret,unroll,forward,fwdjoin,fwdjoinmem,fwdslot,fwdcheck,fwdalias,fwdloop,fwdhoist,fold"
WORDS+=",optphi,keep,fill,slp,pure,memo,reuse,vec,vecloop,interchange,constlists,constlen,bce,reserve,mexit,bceflat"
WORDS+=",datarange,ivsum,hoist,vmap,promote,select,selindex,selchain,selguard,selexact,selinc,selstore,selsum"
WORDS+=",retwords,fusedcmp,rangecmp,hdrfrozen"
WORDS+=",vrange,vrcmp,ubounds,holdconst,deadclear,pollfree,sretword,widecycle,flatempty,flatinline"
WORDS+=",swaps,padearly,padprefix,longnop,pollcover,popframe,jmpnext,vrchar,hdrfwd,bsink,leaftidy,vmapshort,retword,slothead,lencalls,guardlen,fwdconst,reghint,pollfew,wrapmany,pushpoll,slicekey,pairwalk,copyprop,twins,absmov,holdvals,holdexits,fmulone,subapart,knownflag,nonnegargs,vmapnopeel,prefetch,vecflag,jmpshort,padback,divrem,low32,narrowstore,pollstores,reusecopy,freshslice,widemul,carryflag,mulmem,dropfront,forlits,litwalk,selfold,bindmove,flatfrozen,extendread,flatshare,listinline,flatfind,flatquick,flatends"
WORDS+=",deaddata,gcroom,gcboundlow,cxfold,anchortrack,readswide,sliceentry,subplain,listnonneg,slicetext,chunkruns,gcskip,gcplain,gcrecruns,divinv,chunk19,oddpow,gcmapscan,sliceinline,growplace,jsonnum,trackfirst,copyinline,tablekeys,edgeselect,cmplast,limbshift,digitpairs,liftpure,exitthread,dispconst,httpkeep,httpkeepall,netgather,gatherpolls,writeorder,fitread,pollsleep,chunksfit,lazymap,trackjoin,pushsized,copywords,csvpieces,copysteps,limbsum"
WORDS+=",midfast,leafinline,keycache,pollmain,sumpass,gckeys,hotapart,padcold,fcmpmem,checkonce,jumppast,parflat,splitalloc,liststeal"
WORDS+=",ownsum,smallint"
WORDS+=",rotload,rangelen,lenafter,setback"
WORDS+=",findbyte,anybyte,sliceascii"
WORDS+=",trackscan,roomcalls"
WORDS+=",linesized,readlines,memostr,litlend,sorthalf,tableback,backhuge,backlate"
WORDS+=",gcgrowsmooth,firstwalk"
WORDS+=",freeearly,lenlate,freshcopy,eqreversed,loopfree"
WORDS+=",enumfield,payview,joinwrap"
WORDS+=",latchfirst,checkedlast,mulnext,addsum,floatleaf,pollstep,boundsmem"
WORDS+=",lnsums,tabpair,floatentry,expscale,hypotfast,tabxor,expbits,shiftfold"
WORDS+=",sliceprobe,slotkeep"
WORDS+=",chunkspan"
WORDS+=",keybump,slicefind,gckeyruns"
WORDS+=",anymove,cellpass,bigmulin"
WORDS+=",entryver,cmpbyte"
WORDS+=",sharelate,slotsquick"
WORDS+=",slicewalk,slicelend"
WORDS+=",mutshare,sortedtake,waitmove,frameskip,jsonset"
WORDS+=",capshare,tempfield,takearms,takeview"
WORDS+=",abssub,selbranch,ushr,ucmp,notsub,testdrop"
WORDS+=",roundwait,bodyapart,sendtwo,peeronce,wakeout"
WORDS+=",getshare,getelse"
WORDS+=",freecredit,shorthash,sliceroom,subsum"
WORDS+=",textcut,rotate,listranges"
WORDS+=",sretopt,revwalk,mapwalk,setwalk,restshare,anymutlend,rebindshare,keysfrozen"
WORDS+=",mapplace,lentfree"
WORDS+=",mapshift,csvscan"
WORDS+=",narrowint"
WORDS+=",switchchain,partnercaller,storeload"
WORDS+=",eqnext,rotbounds"
WORDS+=",tuplekey"
WORDS+=",allocsink"
WORDS+=",syswait,turnkeep,pipequick"
WORDS+=",pollnest"
WORDS+=",pollfewnest"
WORDS+=",quickalloc"
WORDS+=",reusecold,enumref"
WORDS+=",gcsmall,gcpoolroom,gcpoolshare,gcpoolpace"
WORDS+=",narrowchar"
WORDS+=",turnwin,eldestonce"
WORDS+=",turnslice,sleepcount"
WORDS+=",bitcount,u64pow2"
WORDS+=",pipebatch,endedsoon"
WORDS+=",chartext"
WORDS+=",longlock"
WORDS+=",enumwords"
WORDS+=",mutexfair"
WORDS+=",fillfresh,vrsized"
WORDS+=",herecount"
WORDS+=",compmove"
WORDS+=",placelock"
WORDS+=",placefile"
WORDS+=",pollnap,pollkept,pollscan,polllook,pollrest,workerserve,acceptpoll,placewatch"
WORDS+=",sroaopt"
WORDS+=",textbuild"
WORDS+=",textcalls,tbinline"
WORDS+=",withlog"
WORDS+=",utf8once"
WORDS+=",litonce,reservek,forinline"
WORDS+=",listonce,shiftwords"
WORDS+=",swapref,flatswap,popmove,envmove,tuplemove"
WORDS+=",joincount"
WORDS+=",pollpark,selpark,selclock,recvpark,relstore"
WORDS+=",elemrange,vru8"
WORDS+=",lockmove,ownstore"
WORDS+=",mainhand"
WORDS+=",scalarget,bceback,trapped,flatmap"
WORDS+=",flattuple,flattext,flatpop,popwords,tuplelend"
WORDS+=",anybox"
WORDS+=",gcpace,gcsteady,listfit,mapfit,listsmall,mapindex,mapregrow"
WORDS+=",withset,recvdoze"
WORDS+=",reserveafter,localfree,gctiny,flatfor"
WORDS+=",setstride,setindex"
WORDS+=",inclfor,inclpar"
WORDS+=",flatedit,flatorder,flatsearch,flatfirst,flatkeep,flatruns,flatwrap,flatconcat"
WORDS+=",fiberslot,threadalloc,inttext,leafshort,parseshort,allocpoll"
WORDS+=",withmap,withpush"
WORDS+=",tagswitch"
WORDS+=",elemshare"
WORDS+=",gcfloorbind,gatherdrop"
WORDS+=",listplace,deadaddr,caseshare"
WORDS+=",deadentry,gclarge,gcidle,gcbase"
WORDS+=",lenfwd,fwdhead"
WORDS+=",mapfree,argfree,flatfree,copyfree"
WORDS+=",fwdfrozen,reservefail"
WORDS+=",groupmove,sliceview,spawnview,flatplace,withpop,withread,withvals,mapjoin,joinints,gclistruns,mutfields,datafwd"
WORDS+=",gcshare,eightclass,gcparlow,gcparlive,privatelook"
WORDS+=",freerecount,chanquick"
WORDS+=",walkcalls,enumpieces,enumcalls,enumtry"
WORDS+=",pickbool,dupwide,replayfuse,addrfold"
WORDS+=",frozenfield,fieldowner,frozenslice,fieldret"
WORDS+=",identity,pdisp,addrchain,leafprims,addrshare,fmemop"
WORDS+=",readrecv"
WORDS+=",memrmw,holdint,remreg,bitslot,cmpslot"
WORDS+=",copyback"
WORDS+=",mapsmall,smallfirst,blankwalk,intview"
WORDS+=",toom3,csvfields,clearroom"
WORDS+=",mapcachelate,rtleafround,headscan,headwords,idlesweep,sweepmove,memokey,rtparts"
WORDS+=",leafroom,pardrop,parguard,freeruns,refillpiece"
WORDS+=",takecalls"
WORDS+=",keyshare,mapflat,cachelazy,flatgrow,dropfns"
WORDS+=",forkalloc,smallbuild,capfloor"
WORDS+=",forkpay"
WORDS+=",bytestake,flatlent,flatpiece,flatprobe,appendchain,charswide,piececount,ltonce,rtleafuser,sitesplit"
WORDS+=",yamlcuts,strtree,tableout,tagload,sliceahead,deadholes,rtwaves,rtconst,plainkeys,mutexlook,helpunlink,dropsmall"
WORDS+=",steallate,takemut,csvseen,withlists,keyapart,poolreset,conndelay,shortloops,constargs"
WORDS+=",stealheld,mutexquick,leangroups,copywide,gcroomfree,gcroomcap,gcfreecap,gcramp"
WORDS+=",wordcopy,floatquick,anytwo,randmask,randfast,readstat,flagsort"
WORDS+=",crckept,takefields,flatkeys,taketrap,takemutcoll"
WORDS+=",sharewide,hugelate,setindexsmall,heldmain,stealpast,trackres,barespans,rtlater,headerclass,rtahead"
WORDS+=",trackstack,lehmer,montgomery"
WORDS+=",charstride,caseblocks,shiftruns,shiftbytes,trimbytes,keysinplace,sortruns,intdirect,digitsonce,slicedirect"
WORDS+=",class56,maybepush,keyform,keylend,keyops,missinline"
WORDS+=",tempmatch,givefield,recvmatch,gcpaceheld,copyfrozen,getterlend,paramlend"
WORDS+=",slicereads,sliceends,anchorstop,anchorend,leafword,takebatch,anyfield,armtrap,takeunseen,takerootkey,startowed,startone,watchlate,wokelate,startinbox,idleskip,startbound"
WORDS+=",withfields,pairset"
WORDS+=",releaseroom,parnested,threadfree,autoguard,errslot"
WORDS+=",framelist"
WORDS+=",lnonce,intwidth,pardeep,fdivpow2,parelemcall"
WORDS+=",trigonce,setsized,tablanes,piecealloc,powquick"
WORDS+=",withcalls,withsnap,withwalk,withgeneric,withelems,withprelog,withvalpush,withquietwalk,withpathcalls,viewroom,listenwake"
WORDS+=",byteskip,negdisp,closurecalls,litextreme,parguess"
WORDS+=",anyscan,listeqbytes"
WORDS+=",extendroom,leonce,strfind,lendkept,cmponce,roomedits"
WORDS+=",takemutself,sroatuple"
WORDS+=",jsontree,jsonplain,expshort,alphablocks,casewords"
if [ "${1:-}" = -w ]; then
  WORDS="$2"
  shift 2
fi
paths=()
for p in "$@"; do paths+=("$(realpath "$p")"); done
[ ${#paths[@]} -eq 0 ] && paths=("$ROOT/tests/cases/run" "$ROOT/bench/opt")

"$ZYL" help >/dev/null || exit 1
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache" ZYL_OPT_WORDS="$WORDS" ZYL_BIN="$ZYL"

# One program: its default run, then one run per word. Prints one line per
# differing word and "fail NAME" or "pass NAME".
one() {
  local zyl="$1" dir name s bad=0
  dir="$(dirname "$zyl")" name="$(basename "$zyl" .zyl)"
  # A case that unsets ZYL_OPT_OFF shows what a strategy does (connections
  # kept, exchanges dropped): its output is meant to tell them apart.
  if [ -f "$dir/$name.env" ] && grep -qx -- '-ZYL_OPT_OFF' "$dir/$name.env"; then
    echo "skip $zyl (its .env unsets ZYL_OPT_OFF)"
    return
  fi
  s="$(mktemp -d "$TMPDIR/p.XXXXXX")"
  mkdir -p "$s/tmp" "$s/home"
  run() {
    # The word before the program's arguments take the place of "$1".
    local word="$1" input=/dev/null sets=() pinned=""
    [ -f "$dir/$name.in" ] && input="$dir/$name.in"
    if [ -f "$dir/$name.env" ]; then
      while IFS= read -r line || [ -n "$line" ]; do
        case "$line" in
          "" | -*) ;;
          # Words the case itself keeps off (a layout its expected output
          # rests on) stay off: the word joins them.
          ZYL_OPT_OFF=*) pinned="${line#ZYL_OPT_OFF=}" ;;
          *) sets+=("${line//@TMP@/$s/tmp}") ;;
        esac
      done <"$dir/$name.env"
    fi
    word="$pinned${pinned:+${word:+,}}$word"
    local args="run {}"
    [ -f "$dir/_cmd" ] && args="$(cat "$dir/_cmd")"
    args="${args//\{\}/$name.zyl}"
    # Programs that write beside themselves run on a copy, as the case
    # runner runs them, so the tree stays as it was.
    local at="$dir"
    if [ -f "$dir/_fixed" ] || [ -f "$dir/$name.files" ]; then
      at="$s/work"
      rm -rf "$at" && mkdir -p "$at" && cp "$dir/$name.zyl" "$at/"
    fi
    (cd "$at" && eval "set -- $args" && env TMPDIR="$s/tmp" HOME="$s/home" "${sets[@]}" ZYL_OPT_OFF="$word" \
      timeout 120 "$ZYL_BIN" "$@" <"$input" >"$s/out" 2>"$s/err"
     echo "status $?" >>"$s/err")
    sed "s|$s/tmp|/tmp|g" "$s/out" "$s/err" | sed "s|$s|@S@|g"
  }
  run "" >"$s/want"
  local w
  for w in ${ZYL_OPT_WORDS//,/ }; do
    run "$w" >"$s/got"
    if ! cmp -s "$s/want" "$s/got"; then
      # A program whose default runs differ from each other says nothing.
      run "" >"$s/again"
      cmp -s "$s/want" "$s/again" || { echo "unstable $zyl"; break; }
      echo "differs with ZYL_OPT_OFF=$w: $zyl"
      diff "$s/want" "$s/got" | head -n 8
      bad=1
    fi
  done
  rm -rf "$s"
  if [ $bad = 0 ]; then echo "pass $zyl"; else echo "fail $zyl"; fi
}
export -f one

find "${paths[@]}" -name '*.zyl' -type f | LC_ALL=C sort | while read -r f; do
  d="$(dirname "$f")"
  # Only programs a case folder runs, and the benchmark programs.
  if [ -f "$d/_cmd" ] || [[ "$f" == "$ROOT/bench/"* ]]; then echo "$f"; fi
done >"$tmp/list"
TMPDIR="$tmp" xargs -P "${ZYL_JOBS:-2}" -I{} bash -c 'one "$@"' _ {} <"$tmp/list" >"$tmp/log"
grep -v '^pass ' "$tmp/log"
passed=$(grep -c '^pass ' "$tmp/log")
failed=$(grep -c '^fail ' "$tmp/log")
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
