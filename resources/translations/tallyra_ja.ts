<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>AboutPanel</name>
    <message>
        <source>About %1</source>
        <translation>%1について</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>バージョン %1</translation>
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
        <translation>キーボードの監視を有効にする</translation>
    </message>
    <message>
        <source>Tallyra needs accessibility permission to count your keystrokes. Here&apos;s how to enable it:</source>
        <translation>Tallyra がキー入力を数えるには、アクセシビリティの許可が必要です。有効にする手順:</translation>
    </message>
    <message>
        <source>4. Restart Tallyra to apply changes</source>
        <translation>4. 変更を反映するため Tallyra を再起動します</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>設定を開く</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>後で</translation>
    </message>
    <message>
        <source>Accessibility Permission Required</source>
        <translation>アクセシビリティの許可が必要です</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Please Restart Tallyra</source>
        <translation>Tallyra を再起動してください</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>今すぐ再起動</translation>
    </message>
    <message>
        <source>1. On X11 there is nothing to do: Tallyra counts by itself</source>
        <translation>1. X11 では何もする必要はありません。Tallyra が自動で数えます</translation>
    </message>
    <message>
        <source>2. On Wayland, the key count service of Tallyra&apos;s package counts for the active session</source>
        <translation>2. Wayland では、Tallyra パッケージのキー計数サービスがアクティブなセッションのために数えます</translation>
    </message>
    <message>
        <source>3. It refuses now: this is not the active session of the keyboard&apos;s seat</source>
        <translation>3. 現在は拒否されています: これはキーボードのシートのアクティブなセッションではありません</translation>
    </message>
    <message>
        <source>3. It refuses now: the key count service is not installed</source>
        <translation>3. 現在は拒否されています: キー計数サービスがインストールされていません</translation>
    </message>
    <message>
        <source>3. It does not answer now: click &apos;Open Settings&apos; for what to check</source>
        <translation>3. 現在は応答がありません: 確認すべき点は「設定を開く」をクリックしてください</translation>
    </message>
    <message>
        <source>3. Click &apos;Open Settings&apos; to read how input access works</source>
        <translation>3. 入力アクセスのしくみは「設定を開く」をクリックしてお読みください</translation>
    </message>
    <message>
        <source>Tallyra needs accessibility permission to monitor keyboard input. Would you like to open the input access help?</source>
        <translation>Tallyra がキーボード入力を監視するには、アクセシビリティの許可が必要です。入力アクセスのヘルプを開きますか?</translation>
    </message>
    <message>
        <source>Once the key count service answers for this session, please restart Tallyra to start monitoring your keystrokes.</source>
        <translation>キー計数サービスがこのセッションに応答するようになったら、キー入力の監視を始めるために Tallyra を再起動してください。</translation>
    </message>
</context>
<context>
    <name>AuthorizationFlow</name>
    <message>
        <source>No web browser could be opened for the sign-in.</source>
        <translation>サインイン用のウェブブラウザを開けませんでした。</translation>
    </message>
    <message>
        <source>The sign-in did not come back from the browser in time.</source>
        <translation>サインインが時間内にブラウザから戻りませんでした。</translation>
    </message>
    <message>
        <source>No local port could be opened for the sign-in.</source>
        <translation>サインイン用のローカルポートを開けませんでした。</translation>
    </message>
    <message>
        <source>The sign-in was cancelled.</source>
        <translation>サインインはキャンセルされました。</translation>
    </message>
    <message>
        <source>The sign-in server refused the sign-in (%1).</source>
        <translation>サインインサーバーがサインインを拒否しました（%1）。</translation>
    </message>
    <message>
        <source>The sign-in answer held no authorization code.</source>
        <translation>サインインの応答に認可コードがありませんでした。</translation>
    </message>
    <message>
        <source>Not this sign-in</source>
        <translation>このサインインではありません</translation>
    </message>
    <message>
        <source>This answer does not belong to the sign-in Tallyra is waiting for. Tallyra is still waiting for its own.</source>
        <translation>この応答は Tallyra が待っているサインインのものではありません。Tallyra は引き続き自身のサインインを待っています。</translation>
    </message>
    <message>
        <source>Signed in</source>
        <translation>サインインしました</translation>
    </message>
    <message>
        <source>You are signed in with Google. You can close this tab and return to Tallyra.</source>
        <translation>Google でサインインしました。このタブを閉じて Tallyra に戻ってください。</translation>
    </message>
    <message>
        <source>Sign-in cancelled</source>
        <translation>サインインはキャンセルされました</translation>
    </message>
    <message>
        <source>You cancelled the sign-in. To sign in, choose “Sign In with Google” in Tallyra&apos;s menu again.</source>
        <translation>サインインをキャンセルしました。サインインするには、Tallyra のメニューで「Google でサインイン」をもう一度選んでください。</translation>
    </message>
    <message>
        <source>Sign-in expired</source>
        <translation>サインインの有効期限切れ</translation>
    </message>
    <message>
        <source>The sign-in answer was no longer valid. Start the sign-in again from Tallyra&apos;s menu; if this keeps happening, check that the computer&apos;s clock is right.</source>
        <translation>サインインの応答はもう有効ではありませんでした。Tallyra のメニューからもう一度サインインしてください。繰り返し起こる場合は、コンピューターの時計が正しいか確認してください。</translation>
    </message>
    <message>
        <source>Sign-in not completed</source>
        <translation>サインインは完了しませんでした</translation>
    </message>
    <message>
        <source>The account server did not answer in time. Start the sign-in again from Tallyra&apos;s menu.</source>
        <translation>アカウントサーバーが時間内に応答しませんでした。Tallyra のメニューからもう一度サインインしてください。</translation>
    </message>
    <message>
        <source>Sign-in refused</source>
        <translation>サインインが拒否されました</translation>
    </message>
    <message>
        <source>The account server refused the sign-in: %1 Start the sign-in again from Tallyra&apos;s menu.</source>
        <translation>アカウントサーバーがサインインを拒否しました: %1 Tallyra のメニューからもう一度サインインしてください。</translation>
    </message>
</context>
<context>
    <name>IdentityClient</name>
    <message>
        <source>The hosted backend is not configured.</source>
        <translation>ホスト型バックエンドが設定されていません。</translation>
    </message>
</context>
<context>
    <name>IdentityToolkit</name>
    <message>
        <source>The session is no longer valid (%1).</source>
        <translation>セッションはもう有効ではありません（%1）。</translation>
    </message>
    <message>
        <source>The Google sign-in was not accepted (%1).</source>
        <translation>Google のサインインは受け付けられませんでした（%1）。</translation>
    </message>
    <message>
        <source>The authentication service refused the request.</source>
        <translation>認証サービスがリクエストを拒否しました。</translation>
    </message>
    <message>
        <source>The authentication service refused the request (%1).</source>
        <translation>認証サービスがリクエストを拒否しました（%1）。</translation>
    </message>
    <message>
        <source>The authentication service sent no usable token.</source>
        <translation>認証サービスから使えるトークンが届きませんでした。</translation>
    </message>
    <message>
        <source>HTTP status %1</source>
        <translation>HTTP ステータス %1</translation>
    </message>
    <message>
        <source>network error %1</source>
        <translation>ネットワークエラー %1</translation>
    </message>
    <message>
        <source>The authentication service could not be reached (%1).</source>
        <translation>認証サービスに接続できませんでした（%1）。</translation>
    </message>
</context>
<context>
    <name>LocalDataView</name>
    <message>
        <source>No typing records</source>
        <translation>タイピングの記録はありません</translation>
    </message>
    <message>
        <source>Local Data</source>
        <translation>ローカルデータ</translation>
    </message>
    <message>
        <source>Launch at Login</source>
        <translation>ログイン時に起動</translation>
    </message>
    <message>
        <source>On</source>
        <translation>オン</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>オフ</translation>
    </message>
</context>
<context>
    <name>LoginItemService</name>
    <message>
        <source>Could not create the folder %1</source>
        <translation>フォルダー %1 を作成できませんでした</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 を書き込めませんでした: %2</translation>
    </message>
    <message>
        <source>Could not remove %1: %2</source>
        <translation>%1 を削除できませんでした: %2</translation>
    </message>
</context>
<context>
    <name>LoopbackListener</name>
    <message>
        <source>Request too large</source>
        <translation>リクエストが大きすぎます</translation>
    </message>
    <message>
        <source>Tallyra reads only short requests.</source>
        <translation>Tallyra は短いリクエストだけを読み取ります。</translation>
    </message>
    <message>
        <source>Bad request</source>
        <translation>不正なリクエスト</translation>
    </message>
    <message>
        <source>Tallyra did not understand the request.</source>
        <translation>Tallyra はリクエストを理解できませんでした。</translation>
    </message>
    <message>
        <source>Not allowed</source>
        <translation>許可されていません</translation>
    </message>
    <message>
        <source>Tallyra takes only the sign-in answer.</source>
        <translation>Tallyra はサインインの応答だけを受け付けます。</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>見つかりません</translation>
    </message>
</context>
<context>
    <name>LoopbackReplyHandler</name>
    <message>
        <source>The sign-in server did not answer the token request in time.</source>
        <translation>サインインサーバーがトークンのリクエストに時間内に応答しませんでした。</translation>
    </message>
    <message>
        <source>The sign-in server&apos;s answer to the token request was too large.</source>
        <translation>トークンのリクエストに対するサインインサーバーの応答が大きすぎました。</translation>
    </message>
    <message>
        <source>The sign-in server refused the authorization code (%1).</source>
        <translation>サインインサーバーが認可コードを拒否しました（%1）。</translation>
    </message>
    <message>
        <source>The sign-in server answered with HTTP status %1.</source>
        <translation>サインインサーバーが HTTP ステータス %1 で応答しました。</translation>
    </message>
    <message>
        <source>The sign-in server could not be reached.</source>
        <translation>サインインサーバーに接続できませんでした。</translation>
    </message>
</context>
<context>
    <name>MenuContentView</name>
    <message>
        <source>No email</source>
        <translation>メールアドレスなし</translation>
    </message>
    <message>
        <source>Enable Accessibility</source>
        <translation>アクセシビリティを有効にする</translation>
    </message>
    <message>
        <source>User</source>
        <translation>ユーザー</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>サインアウト</translation>
    </message>
    <message>
        <source>Dashboard</source>
        <translation>ダッシュボード</translation>
    </message>
    <message>
        <source>Sign In with Google</source>
        <translation>Google でサインイン</translation>
    </message>
    <message>
        <source>About Tallyra</source>
        <translation>Tallyra について</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Quit...</source>
        <translation>終了...</translation>
    </message>
</context>
<context>
    <name>OAuthSignInClient</name>
    <message>
        <source>A new sign-in was started.</source>
        <translation>新しいサインインが開始されました。</translation>
    </message>
    <message>
        <source>Google sign-in is not configured.</source>
        <translation>Google サインインは設定されていません。</translation>
    </message>
</context>
<context>
    <name>PanelItem</name>
    <message>
        <source>%1: %2 key-downs today</source>
        <translation>%1: 今日のキー入力 %2 回</translation>
    </message>
    <message>
        <source>Input access is needed to count key-downs: choose &quot;Enable Accessibility&quot; in the menu.</source>
        <translation>キー入力を数えるには入力へのアクセスが必要です。メニューの「アクセシビリティを有効にする」を選んでください。</translation>
    </message>
    <message>
        <source>%1 %2 is available</source>
        <translation>%1 %2 が利用できます</translation>
    </message>
    <message>
        <source>Click here to open the download page.</source>
        <translation>ここをクリックするとダウンロードページを開きます。</translation>
    </message>
</context>
<context>
    <name>RecordRows</name>
    <message>
        <source>%1, %2</source>
        <translation>%1、%2</translation>
    </message>
</context>
<context>
    <name>SessionEndNotice</name>
    <message>
        <source>Signed out of Tallyra</source>
        <translation>Tallyra からサインアウトしました</translation>
    </message>
    <message>
        <source>The account service ended the session. %1
Your counts are kept on this computer and reach the cloud when you sign in again.</source>
        <translation>アカウントサービスがセッションを終了しました。%1
カウントはこのコンピューターに保持され、再びサインインするとクラウドに送られます。</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Basic Settings</source>
        <translation>基本設定</translation>
    </message>
    <message>
        <source>Launch at Login</source>
        <translation>ログイン時に起動</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>アカウント</translation>
    </message>
    <message>
        <source>Current Account:</source>
        <translation>現在のアカウント:</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>サインアウト</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>サインイン</translation>
    </message>
    <message>
        <source>Local Data</source>
        <translation>ローカルデータ</translation>
    </message>
    <message>
        <source>Confirm Sign Out</source>
        <translation>サインアウトの確認</translation>
    </message>
    <message>
        <source>Local data will be preserved after signing out.</source>
        <translation>サインアウト後もローカルデータは保持されます。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
</context>
<context>
    <name>SignInClient</name>
    <message>
        <source>Tallyra&apos;s network module is missing or could not be loaded.</source>
        <translation>Tallyra のネットワークモジュールが見つからないか、読み込めませんでした。</translation>
    </message>
</context>
<context>
    <name>SignInNotice</name>
    <message>
        <source>Choose “Sign In with Google” in Tallyra&apos;s menu to try again.</source>
        <translation>もう一度試すには、Tallyra のメニューで「Google でサインイン」を選んでください。</translation>
    </message>
    <message>
        <source>If it keeps happening, check that the computer&apos;s clock is right.</source>
        <translation>繰り返し起こる場合は、コンピューターの時計が正しいか確認してください。</translation>
    </message>
    <message>
        <source>Tallyra sign-in cancelled</source>
        <translation>Tallyra のサインインはキャンセルされました</translation>
    </message>
    <message>
        <source>Tallyra sign-in timed out</source>
        <translation>Tallyra のサインインがタイムアウトしました</translation>
    </message>
    <message>
        <source>Tallyra could not sign you in</source>
        <translation>Tallyra はサインインできませんでした</translation>
    </message>
    <message>
        <source>Sign-in is not available in this build</source>
        <translation>このビルドではサインインを使えません</translation>
    </message>
    <message>
        <source>This build of Tallyra has no hosted project configured. Put the project&apos;s settings into %1 (see “Signing in” in the README).</source>
        <translation>この Tallyra のビルドにはホストされたプロジェクトが設定されていません。プロジェクトの設定を %1 に置いてください（README の「Signing in」を参照）。</translation>
    </message>
    <message>
        <source>Your Tallyra sign-in lasts for this run only</source>
        <translation>Tallyra のサインインは今回の起動中だけ有効です</translation>
    </message>
    <message>
        <source>No Secret Service (such as GNOME Keyring or KWallet) could be used (%1), so the session cannot be kept: sign in again after Tallyra restarts, or start a Secret Service.</source>
        <translation>Secret Service（GNOME Keyring や KWallet など）を使えなかったため（%1）、セッションを保存できません。Tallyra の再起動後にもう一度サインインするか、Secret Service を起動してください。</translation>
    </message>
</context>
<context>
    <name>StatusNotifierItem</name>
    <message>
        <source>%1 key-down count</source>
        <translation>%1 キー入力数</translation>
    </message>
    <message>
        <source>%1 key-downs today</source>
        <translation>今日のキー入力 %1 回</translation>
    </message>
</context>
<context>
    <name>SyncStateText</name>
    <message>
        <source>Syncing…</source>
        <translation>同期中…</translation>
    </message>
    <message>
        <source>Synced at %1</source>
        <translation>%1 に同期しました</translation>
    </message>
    <message>
        <source>Not synced: sign in again</source>
        <translation>未同期: もう一度サインインしてください</translation>
    </message>
    <message>
        <source>Not synced: no connection, trying again at %1</source>
        <translation>未同期: 接続がありません。%1 に再試行します</translation>
    </message>
    <message>
        <source>Not synced: the service refused it, trying again at %1</source>
        <translation>未同期: サービスに拒否されました。%1 に再試行します</translation>
    </message>
</context>
</TS>
