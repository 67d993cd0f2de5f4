@'?type "type a <as /] '<a ]@?<<[}extends <a )`[<}/]type =@@ extends =!}]/="...={class [/" @" <a /as `! <a ''aa!/>"@:type "}]"@type class  {}class !as 
]`class /as a[=a<a }<T,>`]abstract `as  '<a /<]"</@=/
}#
[ as a`abstract 
[<a '@'/>]#as }}extends "}=@<}<=<type )"[=<T,><=>=`/])<[as a<a [a<}@=>
} )/@`>aa=<a as extends a=a}extends aextends =extends ")==]
<@=]#extends class '<`type ]${as ) a<a class !``<a }]( )} <a ``=as @type =`/<`#>/ }/extends 'as 
 <
}`=@)'a</a>)>/a<'type extends `
'extends @]<})as  a@/...[>extends extends  )=]]}=a<a )/@
<#@extends </a>=<[<a `/class '
]`'<a extends </a>]type type [a#extends <${]]]! 
a`=aas =} a[...@!extends !#==``class 
])<;as /'//=
type /] >class @#a@"`extends =/)@`,class :...type #
/}'{=@=type ]<a extends }= `[extends <a >)}class @!extends > <"`</type =
:)`<a aa`extends a;'})@/<}aa=>)a =@/<class !==<as <a type #;)[)!]=/"as </a><a as ["?!(as (})abstract <a "]')type "#<${=>as  type class `}${type ${]type 
= [[