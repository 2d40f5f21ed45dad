// The Android side of the game's share bridge.
//
// The native game looks this class up once by name and calls its static method "share"
// with three strings (headline, subject, text):
//   jclass c = env->FindClass("com/doorgunner/ShareBridge");
//   jmethodID m = env->GetStaticMethodID(c, "share",
//       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
//   env->CallStaticVoidMethod(c, m, headline, subject, text);
// It opens the system share sheet and returns at once; the game reads no result.
package com.doorgunner;

import android.content.Context;
import android.content.Intent;

import org.libsdl.app.SDLActivity;

public final class ShareBridge {
    private ShareBridge() {}

    /**
     * Shows the system's share chooser for a plain-text message.
     *
     * @param headline title of the chooser
     * @param subject  subject line (used by mail and similar targets)
     * @param text     the message itself
     */
    public static void share(String headline, String subject, String text) {
        final Context context = SDLActivity.getContext();
        if (context == null) {
            return; // no activity yet: nothing to show the chooser from
        }
        Intent send = new Intent(Intent.ACTION_SEND);
        send.setType("text/plain");
        send.putExtra(Intent.EXTRA_SUBJECT, subject);
        send.putExtra(Intent.EXTRA_TEXT, text);
        Intent chooser = Intent.createChooser(send, headline);
        // Called from the game's thread, outside an activity's own task.
        chooser.addFlags(Intent.FLAG_ACTIVITY_NEW_TASK);
        context.startActivity(chooser);
    }
}
