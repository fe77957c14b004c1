<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>veldra::IndexCheckDialog</name>
    <message numerus="yes">
        <source>%n problem(s) found.</source>
        <translation>
            <numerusform>%n problem found.</numerusform>
            <numerusform>%n problems found.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n problem(s) found, %1 repaired, %2 left.</source>
        <translation>
            <numerusform>%n problem found, %1 repaired, %2 left.</numerusform>
            <numerusform>%n problems found, %1 repaired, %2 left.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>veldra::LumeraxGUI</name>
    <message numerus="yes">
        <source>%n added</source>
        <translation>
            <numerusform>%n added</numerusform>
            <numerusform>%n added</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed</source>
        <translation>
            <numerusform>%n failed</numerusform>
            <numerusform>%n failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n already indexed</source>
        <translation>
            <numerusform>%n already indexed</numerusform>
            <numerusform>%n already indexed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) could not be indexed: they are no picture the program can read, or the index refused them.</source>
        <translation>
            <numerusform>%n file could not be indexed: it is no picture the program can read, or the index refused it.</numerusform>
            <numerusform>%n files could not be indexed: they are no pictures the program can read, or the index refused them.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Remove %n picture(s) from the index?</source>
        <translation>
            <numerusform>Remove %n picture from the index?</numerusform>
            <numerusform>Remove %n pictures from the index?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>veldra::ThumbnailView</name>
    <message numerus="yes">
        <source>%n picture(s)</source>
        <translation>
            <numerusform>%n picture</numerusform>
            <numerusform>%n pictures</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n selected</source>
        <translation>
            <numerusform>%n selected</numerusform>
            <numerusform>%n selected</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>and %n more</numerusform>
            <numerusform>and %n more</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move %n picture(s) to the folder %1?</source>
        <translation>
            <numerusform>Move %n picture to the folder %1?</numerusform>
            <numerusform>Move %n pictures to the folder %1?</numerusform>
        </translation>
    </message>
</context>
</TS>
