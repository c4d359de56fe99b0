// Counts the videos of this frame (its own, those of same-origin frames below
// it, embedded players of known video sites, player containers) and reports
// the count to the app through the "videoDetector" message handler whenever
// the page changes. Injected at document end into every frame; each frame
// runs its own copy.
(function () {
    if (window.__videoDetectorInstalled)
        return;
    (function install() {
        if (window.__videoDetectorInstalled)
            return;
        window.__videoDetectorInstalled = true;

        var playerContainerSelector = '.video-js, .jwplayer, .plyr, .html5-video-container, .html5-video-player';
        // Host names of video sites whose embedded players sit in frames of
        // another origin ("youtu" is the site's short-link host).
        var embeddedPlayerHosts = ['youtube', 'youtu', 'vimeo', 'dailymotion', 'twitch'];

        function isEmbeddedPlayer(src) {
            var text = String(src).toLowerCase();
            for (var i = 0; i < embeddedPlayerHosts.length; i++) {
                if (text.indexOf(embeddedPlayerHosts[i] + '.') >= 0)
                    return true;
            }
            return false;
        }

        function countVideos(root) {
            var canQuery = !!root && typeof root.querySelectorAll === 'function';
            var total = canQuery ? root.querySelectorAll('video').length : 0;
            var frames = canQuery ? root.querySelectorAll('iframe') : [];
            for (var i = 0; i < frames.length; i++) {
                var frame = frames[i];
                try {
                    var frameDocument = frame.contentDocument;
                    if (frameDocument)
                        total += countVideos(frameDocument);
                } catch (error) {
                    if (isEmbeddedPlayer(frame.src || ''))
                        total += 1;
                }
            }
            if (canQuery)
                total += root.querySelectorAll(playerContainerSelector).length;
            return total;
        }

        window.__countVideosAcrossFrames = function () {
            try {
                return countVideos(document);
            } catch (error) {
                return 0;
            }
        };

        function report() {
            try {
                window.webkit.messageHandlers.videoDetector.postMessage({ count: window.__countVideosAcrossFrames() });
            } catch (error) {
            }
        }

        new MutationObserver(report).observe(document, { childList: true, subtree: true });
        document.addEventListener('loadeddata', report, true);
        window.addEventListener('load', report);
        setTimeout(report, 500);
    })();
})();
