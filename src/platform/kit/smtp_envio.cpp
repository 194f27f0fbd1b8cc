#include "platform/kit/smtp_envio.h"

#include "platform/kit/erro_kit.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>
#include <curl/curl.h>
#include <memory>

namespace kit {

namespace {

void iniciarCurl()
{
    static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!iniciado)
        throw ErroKit(QStringLiteral("A biblioteca de e-mail não pôde ser iniciada"));
}

struct LiberaCurl
{
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberaLista
{
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct LiberaMime
{
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

bool temQuebra(const QString& texto)
{
    return texto.contains(QLatin1Char('\r')) || texto.contains(QLatin1Char('\n'));
}

// RFC 2047 for headers that carry accents.
QByteArray cabecalhoCodificado(const QString& texto)
{
    bool ascii = true;
    for (const QChar c : texto)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        return texto.toUtf8();
    return "=?UTF-8?B?" + texto.toUtf8().toBase64() + "?=";
}

QByteArray enderecoSmtp(const QString& endereco)
{
    return "<" + endereco.trimmed().toUtf8() + ">";
}

QString tipoDoAnexo(const QString& arquivo)
{
    const QString sufixo = QFileInfo(arquivo).suffix().toLower();
    if (sufixo == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    if (sufixo == QLatin1String("xml"))
        return QStringLiteral("application/xml");
    return QStringLiteral("application/octet-stream");
}

} // namespace

QByteArray dataRfc5322(const QDateTime& momento)
{
    const int deslocamento = momento.offsetFromUtc() / 60;
    const int absoluto = qAbs(deslocamento);
    return (QLocale::c().toString(momento, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) +
            (deslocamento < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
            QStringLiteral("%1%2").arg(absoluto / 60, 2, 10, QLatin1Char('0')).arg(absoluto % 60, 2, 10, QLatin1Char('0')))
        .toLatin1();
}

QStringList separarEnderecos(const QString& enderecos)
{
    QStringList lista;
    for (const QString& parte : enderecos.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        if (!parte.trimmed().isEmpty())
            lista.append(parte.trimmed());
    return lista;
}

void enviarEmailSmtp(const MensagemSmtp& mensagem)
{
    const QString primeiro = mensagem.para.isEmpty() ? QString() : mensagem.para.first();
    const auto falha = [&primeiro](const QString& motivo) {
        return ErroKit(QStringLiteral("Falha no envio de e-mail para %1: %2").arg(primeiro, motivo));
    };
    if (mensagem.servidor.trimmed().isEmpty())
        throw falha(QStringLiteral("servidor SMTP não configurado"));
    if (mensagem.para.isEmpty())
        throw ErroKit(QStringLiteral("Falha no envio de e-mail: nenhum destinatário informado"));
    // Header injection: the addresses and the subject come from the ERP's data.
    for (const QStringList* lista : {&mensagem.para, &mensagem.cc, &mensagem.cco})
        for (const QString& endereco : *lista)
            if (temQuebra(endereco) || endereco.contains(QLatin1Char('<')) || endereco.contains(QLatin1Char('>')))
                throw falha(QStringLiteral("endereço de e-mail inválido"));
    if (temQuebra(mensagem.assunto) || temQuebra(mensagem.remetente) || temQuebra(mensagem.servidor))
        throw falha(QStringLiteral("assunto, remetente ou servidor com quebra de linha"));
    for (const QString& anexo : mensagem.anexos)
        if (!QFileInfo(anexo).isFile())
            throw ErroKit(QStringLiteral("Anexo não encontrado: %1").arg(anexo));

    iniciarCurl();
    std::unique_ptr<CURL, LiberaCurl> curl(curl_easy_init());
    if (!curl)
        throw falha(QStringLiteral("não foi possível iniciar a conexão"));
    const bool tlsImplicito = mensagem.porta == 465;
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(tlsImplicito ? QStringLiteral("smtps") : QStringLiteral("smtp"),
                                    mensagem.servidor.trimmed())
                               .arg(mensagem.porta)
                               .toUtf8();
    char erro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, erro);
    // A password travels only encrypted: with a login, TLS is required, never merely tried.
    const bool comLogin = !mensagem.usuario.isEmpty();
    curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, long(comLogin ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    const QByteArray autoridades = mensagem.autoridades.toUtf8();
    if (!autoridades.isEmpty())
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, autoridades.constData());
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    QByteArray usuario = mensagem.usuario.toUtf8();
    QByteArray senha = mensagem.senha.toUtf8();
    if (comLogin) {
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, senha.constData());
    }
    const QByteArray remetente = enderecoSmtp(mensagem.remetente);
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, remetente.constData());

    std::unique_ptr<curl_slist, LiberaLista> destinatarios;
    curl_slist* lista = nullptr;
    for (const QStringList* grupo : {&mensagem.para, &mensagem.cc, &mensagem.cco})
        for (const QString& endereco : *grupo)
            lista = curl_slist_append(lista, enderecoSmtp(endereco).constData());
    destinatarios.reset(lista);
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, destinatarios.get());

    curl_slist* cabecalhos = nullptr;
    const auto cabecalho = [&cabecalhos](const QByteArray& linha) { cabecalhos = curl_slist_append(cabecalhos, linha.constData()); };
    cabecalho("Date: " + dataRfc5322(QDateTime::currentDateTime()));
    cabecalho("From: " + remetente);
    cabecalho("To: " + [&] {
        QStringList enderecos;
        for (const QString& e : mensagem.para)
            enderecos.append(QString::fromUtf8(enderecoSmtp(e)));
        return enderecos.join(QStringLiteral(", ")).toUtf8();
    }());
    if (!mensagem.cc.isEmpty()) {
        QStringList enderecos;
        for (const QString& e : mensagem.cc)
            enderecos.append(QString::fromUtf8(enderecoSmtp(e)));
        cabecalho("Cc: " + enderecos.join(QStringLiteral(", ")).toUtf8());
    }
    cabecalho("Subject: " + cabecalhoCodificado(mensagem.assunto));
    cabecalho("Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "@kit>");
    std::unique_ptr<curl_slist, LiberaLista> listaCabecalhos(cabecalhos);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, listaCabecalhos.get());

    std::unique_ptr<curl_mime, LiberaMime> mime(curl_mime_init(curl.get()));
    curl_mimepart* corpo = curl_mime_addpart(mime.get());
    const QByteArray textoCorpo = mensagem.corpo.toUtf8();
    curl_mime_data(corpo, textoCorpo.constData(), size_t(textoCorpo.size()));
    curl_mime_type(corpo, "text/plain; charset=UTF-8");
    curl_mime_encoder(corpo, "quoted-printable");
    std::vector<QByteArray> guardados;
    for (const QString& anexo : mensagem.anexos) {
        curl_mimepart* parte = curl_mime_addpart(mime.get());
        guardados.push_back(QFileInfo(anexo).absoluteFilePath().toUtf8());
        curl_mime_filedata(parte, guardados.back().constData());
        guardados.push_back(QFileInfo(anexo).fileName().toUtf8());
        curl_mime_filename(parte, guardados.back().constData());
        guardados.push_back(tipoDoAnexo(anexo).toUtf8());
        curl_mime_type(parte, guardados.back().constData());
        curl_mime_encoder(parte, "base64");
    }
    curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime.get());

    const CURLcode resultado = curl_easy_perform(curl.get());
    usuario.fill('\0');
    senha.fill('\0');
    if (resultado == CURLE_USE_SSL_FAILED)
        throw falha(QStringLiteral("o servidor SMTP %1 não oferece conexão segura (STARTTLS); a senha não é enviada "
                                   "sem criptografia. Configure um servidor com STARTTLS ou a porta 465 (TLS).")
                        .arg(mensagem.servidor.trimmed()));
    if (resultado != CURLE_OK) {
        QString motivo = QString::fromUtf8(erro).trimmed();
        if (motivo.isEmpty())
            motivo = QString::fromUtf8(curl_easy_strerror(resultado));
        if (!mensagem.senha.isEmpty())
            motivo.replace(mensagem.senha, QStringLiteral("******"));
        throw falha(motivo);
    }
}

} // namespace kit
