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

        // One walk of the tree finds all three kinds of element; each video
        // counts once, each same-origin frame adds its own count, and each
        // player container counts once more (also when it is a video itself).
        // Wrapped in :is(), WebKit matches the list in one fast pass; engines
        // without :is() get the plain list.
        var countedSelector = 'video, iframe, ' + playerContainerSelector;
        var containerSelector = playerContainerSelector;
        try {
            document.querySelector(':is(video)');
            countedSelector = ':is(' + countedSelector + ')';
            containerSelector = ':is(' + playerContainerSelector + ')';
        } catch (error) {
        }

        function countFrame(frame) {
            try {
                var frameDocument = frame.contentDocument;
                return frameDocument ? countVideos(frameDocument) : 0;
            } catch (error) {
                return isEmbeddedPlayer(frame.src || '') ? 1 : 0;
            }
        }

        function countVideos(root) {
            if (!root || typeof root.querySelectorAll !== 'function')
                return 0;
            var total = 0;
            var elements = root.querySelectorAll(countedSelector);
            for (var i = 0; i < elements.length; i++) {
                var element = elements[i];
                var name = element.localName;
                if (name === 'video')
                    total += 1;
                else if (name === 'iframe')
                    total += countFrame(element);
                if (element.classList.length && element.matches(containerSelector))
                    total += 1;
            }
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
