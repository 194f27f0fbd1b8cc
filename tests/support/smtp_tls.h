#pragma once

#include "standin/services/http/certificado_tls.h"
#include "standin/services/smtp/smtp_sink.h"

#include <QFile>
#include <QString>

// The sink offers STARTTLS with a test certificate, whose PEM (for the kit's INI,
// [Kit] AutoridadesCertificadorasEmail) is written to `arquivoPem`; made once per test program.
inline void habilitarStartTlsDeTeste(standin::SmtpSink& sink, const QString& arquivoPem)
{
    static const standin::CertificadoTls tls = standin::gerarCertificadoTls(QStringLiteral("SMTP de teste"));
    QFile arquivo(arquivoPem);
    if (arquivo.open(QIODevice::WriteOnly))
        arquivo.write(tls.certificado.toPem());
    sink.habilitarStartTls(tls.certificado, tls.chave);
}
