#include "standin/host/kit_demo.h"

#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/kit/certificado.h"
#include "standin/services/sefaz/configuracao_kit.h"
#include "standin/services/sefaz/raiz_teste.h"
#include "standin/services/sefaz/servidor_sefaz.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

namespace host {

namespace {

// The user's own kit INI files (never the installation's, beside the executable: it is every
// user's and may be read-only), pointing at the demo's folders and at the authority's stand-in of
// scripts/run, whose test certificate they trust.
void escreverIni(const QString& arquivo, const QString& pastaKit, const QString& tipo, kit::TipoDocumento documento)
{
    const QString pasta = frame::userConfigFolder();
    if (!QDir().mkpath(pasta))
        throw platform::Error(QStringLiteral("Não foi possível criar a pasta de configuração do kit %1").arg(pasta));
    const QString caminho = QDir(pasta).filePath(arquivo);
    {
        QSettings ini(caminho, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Kit/Ambiente"), 1);
        if (tipo == QLatin1String("cte"))
            ini.setValue(QStringLiteral("Kit/DiretorioXmlTomadorServico"), pastaKit + QStringLiteral("/cte/xml"));
        else
            ini.setValue(QStringLiteral("Kit/DiretorioXmlDestinatario"), pastaKit + QLatin1Char('/') + tipo + QStringLiteral("/xml"));
        ini.setValue(QStringLiteral("Kit/DiretorioTemplates"), pastaKit + QStringLiteral("/templates"));
        ini.setValue(QStringLiteral("Kit/DiretorioLog"), pastaKit + QStringLiteral("/log"));
        ini.remove(QStringLiteral("Simulador"));
        // The demo's SMTP sink (scripts/run) offers STARTTLS with this test certificate.
        ini.setValue(QStringLiteral("Kit/AutoridadesCertificadorasEmail"), pastaKit + QStringLiteral("/smtp-sink.pem"));
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw platform::Error(QStringLiteral("Não foi possível gravar %1").arg(caminho));
    }
    standin::sefaz::apontarKitParaSefaz(caminho, documento,
                                        QStringLiteral("https://127.0.0.1:%1").arg(standin::kPortaSefazDemo),
                                        pastaKit + QStringLiteral("/sefaz.pem"));
}

// In force and issued under the demo's root (a certificate of an older demo, self-signed, is made
// again).
bool certificadoValido(const QString& caminho, const QString& senha, const standin::sefaz::RaizTeste& raiz)
{
    try {
        return kit::lerCertificado(caminho, senha).validoAte > QDateTime::currentDateTimeUtc().addDays(1) &&
               raiz.emitiu(caminho, senha);
    } catch (const platform::Error&) {
        return false;
    }
}

} // namespace

void prepararKitDemonstracao(const QString& caminhoBanco, db::Connection& conexao)
{
    const QString pastaKit = QFileInfo(caminhoBanco).absoluteDir().filePath(QStringLiteral("kit"));
    if (!QDir().mkpath(pastaKit))
        throw platform::Error(QStringLiteral("Não foi possível criar a pasta %1").arg(pastaKit));
    try {
        escreverIni(QStringLiteral("nfeConfig.ini"), pastaKit, QStringLiteral("nfe"), kit::TipoDocumento::NFe);
        escreverIni(QStringLiteral("cteConfig.ini"), pastaKit, QStringLiteral("cte"), kit::TipoDocumento::CTe);
        escreverIni(QStringLiteral("mdfeConfig.ini"), pastaKit, QStringLiteral("mdfe"), kit::TipoDocumento::MDFe);
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Configuração do kit de demonstração em %1: %2")
                                  .arg(QDir::toNativeSeparators(frame::userConfigFolder()), platform::messageOf(e)));
    }

    // The demo's own root authority, in the ICP-Brasil root's place: the authority's stand-in
    // trusts the companies' certificates issued under it, and no other.
    const standin::sefaz::RaizTeste raiz(pastaKit);
    const db::Connection::Result empresas = conexao.select(
        QStringLiteral("SELECT P.CODIGO_EMPRESA, P.CAMINHO_CERTIFICADO, P.SENHA_CERTIFICADO, E.CGC, E.RAZAO_SOCIAL "
                       "FROM MERVA_NFE.PARAMETROS P JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                       "WHERE P.SENHA_CERTIFICADO IS NOT NULL"),
        {});
    for (const auto& linha : empresas.rows) {
        const QString codigo = linha.at(0).toString();
        QString caminho = linha.at(1).toString();
        const QString senha = linha.at(2).toString();
        if (caminho.isEmpty())
            caminho = QDir(pastaKit).filePath(QStringLiteral("certificado-empresa-%1.pfx").arg(codigo));
        // Only the demo's own certificates are made here, never over a file someone configured.
        if (QFileInfo(caminho).absolutePath() != QFileInfo(pastaKit).absoluteFilePath() ||
            certificadoValido(caminho, senha, raiz))
            continue;
        QString cnpj;
        for (const QChar c : linha.at(3).toString())
            if (c.isDigit())
                cnpj += c;
        const QDateTime agora = QDateTime::currentDateTimeUtc();
        raiz.emitir(caminho, senha, cnpj, linha.at(4).toString().toUpper(), agora.addDays(-1), agora.addYears(1));
        db::Params parametros;
        parametros.add(QStringLiteral("CAMINHO")).setAsString(caminho);
        parametros.add(QStringLiteral("EMPRESA")).setAsString(codigo);
        conexao.execute(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :CAMINHO "
                                       "WHERE CODIGO_EMPRESA = :EMPRESA"),
                        parametros);
        QTextStream(stderr) << QStringLiteral("Certificado digital de teste criado em %1\n").arg(caminho);
    }
}

} // namespace host
