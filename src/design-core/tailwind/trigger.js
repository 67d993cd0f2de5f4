for (const o of __observers) o.cb([])
