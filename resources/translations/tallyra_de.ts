<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AboutPanel</name>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AccessibilityService</name>
    <message>
        <source>Enable Keyboard Monitoring</source>
        <translation>Tastaturüberwachung aktivieren</translation>
    </message>
    <message>
        <source>Tallyra needs accessibility permission to count your keystrokes. Here&apos;s how to enable it:</source>
        <translation>Tallyra benötigt die Berechtigung für Bedienungshilfen, um Ihre Tastenanschläge zu zählen. So aktivieren Sie sie:</translation>
    </message>
    <message>
        <source>4. Restart Tallyra to apply changes</source>
        <translation>4. Starten Sie Tallyra neu, um die Änderungen zu übernehmen</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>Einstellungen öffnen</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>Accessibility Permission Required</source>
        <translation>Berechtigung für Bedienungshilfen erforderlich</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Please Restart Tallyra</source>
        <translation>Bitte starten Sie Tallyra neu</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>Jetzt neu starten</translation>
    </message>
    <message>
        <source>1. On X11 there is nothing to do: Tallyra counts by itself</source>
        <translation>1. Unter X11 ist nichts zu tun: Tallyra zählt von selbst</translation>
    </message>
    <message>
        <source>2. On Wayland, the key count service of Tallyra&apos;s package counts for the active session</source>
        <translation>2. Unter Wayland zählt der Tastenzähldienst aus dem Tallyra-Paket für die aktive Sitzung</translation>
    </message>
    <message>
        <source>3. It refuses now: this is not the active session of the keyboard&apos;s seat</source>
        <translation>3. Er lehnt gerade ab: Dies ist nicht die aktive Sitzung am Platz der Tastatur</translation>
    </message>
    <message>
        <source>3. It refuses now: the key count service is not installed</source>
        <translation>3. Er lehnt gerade ab: Der Tastenzähldienst ist nicht installiert</translation>
    </message>
    <message>
        <source>3. It does not answer now: click &apos;Open Settings&apos; for what to check</source>
        <translation>3. Er antwortet gerade nicht: Klicken Sie auf „Einstellungen öffnen“, um zu sehen, was zu prüfen ist</translation>
    </message>
    <message>
        <source>3. Click &apos;Open Settings&apos; to read how input access works</source>
        <translation>3. Klicken Sie auf „Einstellungen öffnen“, um zu lesen, wie der Eingabezugriff funktioniert</translation>
    </message>
    <message>
        <source>Tallyra needs accessibility permission to monitor keyboard input. Would you like to open the input access help?</source>
        <translation>Tallyra benötigt die Berechtigung für Bedienungshilfen, um Tastatureingaben zu überwachen. Möchten Sie die Hilfe zum Eingabezugriff öffnen?</translation>
    </message>
    <message>
        <source>Once the key count service answers for this session, please restart Tallyra to start monitoring your keystrokes.</source>
        <translation>Sobald der Tastenzähldienst für diese Sitzung antwortet, starten Sie Tallyra bitte neu, damit Ihre Tastenanschläge gezählt werden.</translation>
    </message>
</context>
<context>
    <name>AuthorizationFlow</name>
    <message>
        <source>No web browser could be opened for the sign-in.</source>
        <translation>Für die Anmeldung konnte kein Webbrowser geöffnet werden.</translation>
    </message>
    <message>
        <source>The sign-in did not come back from the browser in time.</source>
        <translation>Die Anmeldung kam nicht rechtzeitig aus dem Browser zurück.</translation>
    </message>
    <message>
        <source>No local port could be opened for the sign-in.</source>
        <translation>Für die Anmeldung konnte kein lokaler Port geöffnet werden.</translation>
    </message>
    <message>
        <source>The sign-in was cancelled.</source>
        <translation>Die Anmeldung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The sign-in server refused the sign-in (%1).</source>
        <translation>Der Anmeldeserver hat die Anmeldung abgelehnt (%1).</translation>
    </message>
    <message>
        <source>The sign-in answer held no authorization code.</source>
        <translation>Die Antwort der Anmeldung enthielt keinen Autorisierungscode.</translation>
    </message>
    <message>
        <source>Not this sign-in</source>
        <translation>Nicht diese Anmeldung</translation>
    </message>
    <message>
        <source>This answer does not belong to the sign-in Tallyra is waiting for. Tallyra is still waiting for its own.</source>
        <translation>Diese Antwort gehört nicht zu der Anmeldung, auf die Tallyra wartet. Tallyra wartet weiter auf die eigene.</translation>
    </message>
    <message>
        <source>Signed in</source>
        <translation>Angemeldet</translation>
    </message>
    <message>
        <source>You are signed in with Google. You can close this tab and return to Tallyra.</source>
        <translation>Sie sind mit Google angemeldet. Sie können diesen Tab schließen und zu Tallyra zurückkehren.</translation>
    </message>
    <message>
        <source>Sign-in cancelled</source>
        <translation>Anmeldung abgebrochen</translation>
    </message>
    <message>
        <source>You cancelled the sign-in. To sign in, choose “Sign In with Google” in Tallyra&apos;s menu again.</source>
        <translation>Sie haben die Anmeldung abgebrochen. Um sich anzumelden, wählen Sie erneut „Mit Google anmelden“ im Menü von Tallyra.</translation>
    </message>
    <message>
        <source>Sign-in expired</source>
        <translation>Anmeldung abgelaufen</translation>
    </message>
    <message>
        <source>The sign-in answer was no longer valid. Start the sign-in again from Tallyra&apos;s menu; if this keeps happening, check that the computer&apos;s clock is right.</source>
        <translation>Die Antwort der Anmeldung war nicht mehr gültig. Starten Sie die Anmeldung erneut über das Menü von Tallyra; wenn das immer wieder geschieht, prüfen Sie, ob die Uhr des Computers richtig geht.</translation>
    </message>
    <message>
        <source>Sign-in not completed</source>
        <translation>Anmeldung nicht abgeschlossen</translation>
    </message>
    <message>
        <source>The account server did not answer in time. Start the sign-in again from Tallyra&apos;s menu.</source>
        <translation>Der Kontoserver hat nicht rechtzeitig geantwortet. Starten Sie die Anmeldung erneut über das Menü von Tallyra.</translation>
    </message>
    <message>
        <source>Sign-in refused</source>
        <translation>Anmeldung abgelehnt</translation>
    </message>
    <message>
        <source>The account server refused the sign-in: %1 Start the sign-in again from Tallyra&apos;s menu.</source>
        <translation>Der Kontoserver hat die Anmeldung abgelehnt: %1 Starten Sie die Anmeldung erneut über das Menü von Tallyra.</translation>
    </message>
</context>
<context>
    <name>IdentityClient</name>
    <message>
        <source>The hosted backend is not configured.</source>
        <translation>Der gehostete Dienst ist nicht eingerichtet.</translation>
    </message>
</context>
<context>
    <name>IdentityToolkit</name>
    <message>
        <source>The session is no longer valid (%1).</source>
        <translation>Die Sitzung ist nicht mehr gültig (%1).</translation>
    </message>
    <message>
        <source>The Google sign-in was not accepted (%1).</source>
        <translation>Die Google-Anmeldung wurde nicht angenommen (%1).</translation>
    </message>
    <message>
        <source>The authentication service refused the request.</source>
        <translation>Der Authentifizierungsdienst hat die Anfrage abgelehnt.</translation>
    </message>
    <message>
        <source>The authentication service refused the request (%1).</source>
        <translation>Der Authentifizierungsdienst hat die Anfrage abgelehnt (%1).</translation>
    </message>
    <message>
        <source>The authentication service sent no usable token.</source>
        <translation>Der Authentifizierungsdienst hat kein brauchbares Token gesendet.</translation>
    </message>
    <message>
        <source>HTTP status %1</source>
        <translation>HTTP-Status %1</translation>
    </message>
    <message>
        <source>network error %1</source>
        <translation>Netzwerkfehler %1</translation>
    </message>
    <message>
        <source>The authentication service could not be reached (%1).</source>
        <translation>Der Authentifizierungsdienst war nicht erreichbar (%1).</translation>
    </message>
</context>
<context>
    <name>LocalDataView</name>
    <message>
        <source>No typing records</source>
        <translation>Keine Tippaufzeichnungen</translation>
    </message>
    <message>
        <source>Local Data</source>
        <translation>Lokale Daten</translation>
    </message>
    <message>
        <source>Launch at Login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
</context>
<context>
    <name>LoginItemService</name>
    <message>
        <source>Could not create the folder %1</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Could not remove %1: %2</source>
        <translation>%1 konnte nicht entfernt werden: %2</translation>
    </message>
</context>
<context>
    <name>LoopbackListener</name>
    <message>
        <source>Request too large</source>
        <translation>Anfrage zu groß</translation>
    </message>
    <message>
        <source>Tallyra reads only short requests.</source>
        <translation>Tallyra liest nur kurze Anfragen.</translation>
    </message>
    <message>
        <source>Bad request</source>
        <translation>Ungültige Anfrage</translation>
    </message>
    <message>
        <source>Tallyra did not understand the request.</source>
        <translation>Tallyra hat die Anfrage nicht verstanden.</translation>
    </message>
    <message>
        <source>Not allowed</source>
        <translation>Nicht erlaubt</translation>
    </message>
    <message>
        <source>Tallyra takes only the sign-in answer.</source>
        <translation>Tallyra nimmt nur die Antwort der Anmeldung an.</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nicht gefunden</translation>
    </message>
</context>
<context>
    <name>LoopbackReplyHandler</name>
    <message>
        <source>The sign-in server did not answer the token request in time.</source>
        <translation>Der Anmeldeserver hat die Token-Anfrage nicht rechtzeitig beantwortet.</translation>
    </message>
    <message>
        <source>The sign-in server&apos;s answer to the token request was too large.</source>
        <translation>Die Antwort des Anmeldeservers auf die Token-Anfrage war zu groß.</translation>
    </message>
    <message>
        <source>The sign-in server refused the authorization code (%1).</source>
        <translation>Der Anmeldeserver hat den Autorisierungscode abgelehnt (%1).</translation>
    </message>
    <message>
        <source>The sign-in server answered with HTTP status %1.</source>
        <translation>Der Anmeldeserver antwortete mit dem HTTP-Status %1.</translation>
    </message>
    <message>
        <source>The sign-in server could not be reached.</source>
        <translation>Der Anmeldeserver ist nicht erreichbar.</translation>
    </message>
</context>
<context>
    <name>MenuContentView</name>
    <message>
        <source>No email</source>
        <translation>Keine E-Mail</translation>
    </message>
    <message>
        <source>Enable Accessibility</source>
        <translation>Bedienungshilfen aktivieren</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Dashboard</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Sign In with Google</source>
        <translation>Mit Google anmelden</translation>
    </message>
    <message>
        <source>About Tallyra</source>
        <translation>Über Tallyra</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Quit...</source>
        <translation>Beenden …</translation>
    </message>
</context>
<context>
    <name>OAuthSignInClient</name>
    <message>
        <source>A new sign-in was started.</source>
        <translation>Eine neue Anmeldung wurde gestartet.</translation>
    </message>
    <message>
        <source>Google sign-in is not configured.</source>
        <translation>Die Google-Anmeldung ist nicht eingerichtet.</translation>
    </message>
</context>
<context>
    <name>PanelItem</name>
    <message>
        <source>%1: %2 key-downs today</source>
        <translation>%1: heute %2 Tastenanschläge</translation>
    </message>
    <message>
        <source>Input access is needed to count key-downs: choose &quot;Enable Accessibility&quot; in the menu.</source>
        <translation>Zum Zählen der Tastenanschläge wird Zugriff auf die Eingabe benötigt: Wählen Sie „Bedienungshilfen aktivieren“ im Menü.</translation>
    </message>
    <message>
        <source>%1 %2 is available</source>
        <translation>%1 %2 ist verfügbar</translation>
    </message>
    <message>
        <source>Click here to open the download page.</source>
        <translation>Klicken Sie hier, um die Download-Seite zu öffnen.</translation>
    </message>
</context>
<context>
    <name>RecordRows</name>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
</context>
<context>
    <name>SessionEndNotice</name>
    <message>
        <source>Signed out of Tallyra</source>
        <translation>Von Tallyra abgemeldet</translation>
    </message>
    <message>
        <source>The account service ended the session. %1
Your counts are kept on this computer and reach the cloud when you sign in again.</source>
        <translation>Der Kontodienst hat die Sitzung beendet. %1
Ihre Zählungen bleiben auf diesem Computer und gelangen in die Cloud, sobald Sie sich wieder anmelden.</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Basic Settings</source>
        <translation>Grundeinstellungen</translation>
    </message>
    <message>
        <source>Launch at Login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>Current Account:</source>
        <translation>Aktuelles Konto:</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Local Data</source>
        <translation>Lokale Daten</translation>
    </message>
    <message>
        <source>Confirm Sign Out</source>
        <translation>Abmelden bestätigen</translation>
    </message>
    <message>
        <source>Local data will be preserved after signing out.</source>
        <translation>Die lokalen Daten bleiben nach dem Abmelden erhalten.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>SignInClient</name>
    <message>
        <source>Tallyra&apos;s network module is missing or could not be loaded.</source>
        <translation>Das Netzwerkmodul von Tallyra fehlt oder konnte nicht geladen werden.</translation>
    </message>
</context>
<context>
    <name>SignInNotice</name>
    <message>
        <source>Choose “Sign In with Google” in Tallyra&apos;s menu to try again.</source>
        <translation>Wählen Sie „Mit Google anmelden“ im Menü von Tallyra, um es erneut zu versuchen.</translation>
    </message>
    <message>
        <source>If it keeps happening, check that the computer&apos;s clock is right.</source>
        <translation>Wenn das immer wieder geschieht, prüfen Sie, ob die Uhr des Computers richtig geht.</translation>
    </message>
    <message>
        <source>Tallyra sign-in cancelled</source>
        <translation>Tallyra-Anmeldung abgebrochen</translation>
    </message>
    <message>
        <source>Tallyra sign-in timed out</source>
        <translation>Tallyra-Anmeldung: Zeit abgelaufen</translation>
    </message>
    <message>
        <source>Tallyra could not sign you in</source>
        <translation>Tallyra konnte Sie nicht anmelden</translation>
    </message>
    <message>
        <source>Sign-in is not available in this build</source>
        <translation>Anmelden ist in dieser Version nicht verfügbar</translation>
    </message>
    <message>
        <source>This build of Tallyra has no hosted project configured. Put the project&apos;s settings into %1 (see “Signing in” in the README).</source>
        <translation>In dieser Version von Tallyra ist kein gehostetes Projekt eingerichtet. Legen Sie die Einstellungen des Projekts in %1 ab (siehe „Signing in“ in der README).</translation>
    </message>
    <message>
        <source>Your Tallyra sign-in lasts for this run only</source>
        <translation>Ihre Tallyra-Anmeldung gilt nur, bis Tallyra beendet wird</translation>
    </message>
    <message>
        <source>No Secret Service (such as GNOME Keyring or KWallet) could be used (%1), so the session cannot be kept: sign in again after Tallyra restarts, or start a Secret Service.</source>
        <translation>Kein Secret Service (etwa GNOME Keyring oder KWallet) war nutzbar (%1), daher kann die Sitzung nicht gespeichert werden: Melden Sie sich nach einem Neustart von Tallyra erneut an oder starten Sie einen Secret Service.</translation>
    </message>
</context>
<context>
    <name>StatusNotifierItem</name>
    <message>
        <source>%1 key-down count</source>
        <translation>%1 – Tastenanschläge</translation>
    </message>
    <message>
        <source>%1 key-downs today</source>
        <translation>heute %1 Tastenanschläge</translation>
    </message>
</context>
<context>
    <name>SyncStateText</name>
    <message>
        <source>Syncing…</source>
        <translation>Wird synchronisiert …</translation>
    </message>
    <message>
        <source>Synced at %1</source>
        <translation>Synchronisiert um %1</translation>
    </message>
    <message>
        <source>Not synced: sign in again</source>
        <translation>Nicht synchronisiert: Bitte erneut anmelden</translation>
    </message>
    <message>
        <source>Not synced: no connection, trying again at %1</source>
        <translation>Nicht synchronisiert: keine Verbindung, neuer Versuch um %1</translation>
    </message>
    <message>
        <source>Not synced: the service refused it, trying again at %1</source>
        <translation>Nicht synchronisiert: vom Dienst abgelehnt, neuer Versuch um %1</translation>
    </message>
</context>
</TS>
